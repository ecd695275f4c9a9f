#pragma once
// The reports page on its own: `rows` reports stored first, then the page made by
// createRecordsPage under a PageShell (page 2 in front, an "Operator" logged on), shown at the
// given size and left once its first read has ended.

#include "records/records_page.h"
#include "records/records_page_widget.h"
#include "report_store.h"
#include "testkit/page_shell.h"
#include "testkit/wait_until.h"

#include <QSize>

#include <gtest/gtest.h>

#include <memory>

namespace rm::test {

class RecordsPageFixture : public ReportStoreTest
{
protected:
    static constexpr int PageWaitMs = 20000;

    // Call from SetUp after ReportStoreTest::SetUp.
    void showPage(int rows, QSize size)
    {
        m_ids = insertSequence(db(), rows);
        m_shell = std::make_unique<PageShell>(db());
        m_shell->page = 2;
        m_shell->selectionState.CurrentUser.PopeName = QStringLiteral("Operator");
        m_shell->installRecordsPage(createRecordsPage(*m_shell));
        m_page = qobject_cast<RecordsPageWidget *>(m_shell->recordsPage().pageWidget());
        ASSERT_NE(m_page, nullptr);
        m_page->resize(size);
        m_page->show();
        ASSERT_TRUE(settle());
    }
    void TearDown() override
    {
        m_shell.reset();
        ReportStoreTest::TearDown();
    }
    // Waits until the page's reader has nothing left to read.
    bool settle()
    {
        return waitUntil([this] { return !m_page->model().isReading(); }, PageWaitMs);
    }

    QList<qint64> m_ids;
    std::unique_ptr<PageShell> m_shell;
    RecordsPageWidget *m_page = nullptr;
};

} // namespace rm::test
