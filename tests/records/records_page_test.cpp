// The received reports page driven through its controls: the count box, the query dialog, "All"
// and "Refresh", refreshes after reports (paced, only while shown, an open editor kept), the
// role limits and the export.

#include "records/records_page.h"
#include "records/records_page_widget.h"
#include "records/report_query_dialog.h"
#include "support/records_page_fixture.h"
#include "testkit/page_shell.h"
#include "testkit/wait_until.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QAbstractItemView>
#include <QTest>
#include <QTimer>

namespace rm::test {
namespace {

// Upper bound for each waitUntil. List reads finish asynchronously, so each check polls.
constexpr int WaitMs = 20000;

// Every test starts on a shown page whose list holds 50 reports, as the first test's row count
// checks.
class RecordsPageTest : public RecordsPageFixture
{
protected:
    void SetUp() override
    {
        RecordsPageFixture::SetUp();
        // After a fatal failure in the base set-up the page is not shown, and gtest does not run
        // the test body.
        if (!HasFatalFailure())
            showPage(50, {1000, 600});
    }

    // Finds a child of the page by object name. A missing one is recorded as a non-fatal failure
    // and null is returned.
    template <typename T> T *child(const char *name)
    {
        T *found = m_page->findChild<T *>(QLatin1StringView(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Text of the count box.
    QString total() { return child<QLineEdit>("TotalBox")->text(); }
    void click(const char *name) { child<QPushButton>(name)->click(); }
};

// The model follows each refresh, but the count box is set only by resetToFullList, Refresh
// (cxButton7) and All (cxButton2). After four inserts the model has 54 rows while the box still
// reads 50.
TEST_F(RecordsPageTest, theCountBoxChangesOnlyOnAllRefreshAndTheReset)
{
    EXPECT_EQ(child<QAbstractItemView>("cxGrid3")->model()->rowCount(), 50);
    EXPECT_EQ(total(), QString());
    m_shell->recordsPage().resetToFullList();
    ASSERT_TRUE(waitUntil([&] { return total() == u"50"; }, WaitMs));

    insertSequence(db(), 4, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    m_shell->recordsPage().refreshAlarmReportPage();
    ASSERT_TRUE(waitUntil([&] { return m_page->model().rowCount() == 54; }, WaitMs));
    EXPECT_EQ(total(), QStringLiteral("50"));

    click("cxButton7");
    ASSERT_TRUE(waitUntil([&] { return total() == u"54"; }, WaitMs));
    insertSequence(db(), 1, QDateTime(QDate(2025, 1, 2), QTime(0, 0)));
    click("cxButton2");
    ASSERT_TRUE(waitUntil([&] { return total() == u"55"; }, WaitMs));
    // None of these steps raises a message box.
    EXPECT_TRUE(m_shell->boxes.shown().isEmpty());
}

// click() blocks while the modal dialog runs its own event loop, so the dialog is driven from a
// zero-delay timer that fires inside that loop. An ASSERT in the lambda leaves only the lambda;
// sawDialog then stays false and the check after the click fails.
TEST_F(RecordsPageTest, theQueryDialogFiltersTheListUntilAll)
{
    bool sawDialog = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TFquery *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        sawDialog = true;
        auto *field = dialog->findChild<QComboBox *>("RzComboBox3");
        auto *comparison = dialog->findChild<QComboBox *>("ComboBox3");
        auto *query = dialog->findChild<QPushButton *>("cxButton3");
        auto *range = dialog->findChild<QGroupBox *>("RzGroupBox3");
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Query"));
        EXPECT_FALSE(query->isEnabled()); // no column chosen yet
        EXPECT_EQ(comparison->count(), 0);

        // Choosing a time field selects ">" and shows the range group with picker 9 but not picker
        // 11. Which pickers show depends on the comparison.
        field->setCurrentIndex(4); // "Report Time"
        EXPECT_EQ(comparison->currentText(), QStringLiteral(">"));
        EXPECT_TRUE(query->isEnabled());
        EXPECT_FALSE(range->isHidden());
        EXPECT_FALSE(dialog->findChild<QWidget *>("DateTimePicker9")->isHidden());
        EXPECT_TRUE(dialog->findChild<QWidget *>("DateTimePicker11")->isHidden());
        comparison->setCurrentIndex(1); // "<"
        EXPECT_TRUE(dialog->findChild<QWidget *>("DateTimePicker9")->isHidden());
        EXPECT_FALSE(dialog->findChild<QWidget *>("DateTimePicker12")->isHidden());
        comparison->setCurrentIndex(2); // "Between"
        EXPECT_FALSE(dialog->findChild<QWidget *>("DateTimePicker10")->isHidden());
        EXPECT_FALSE(dialog->findChild<QWidget *>("DateTimePicker11")->isHidden());

        // Back on a text field, "=" is selected and the range group is hidden.
        field->setCurrentIndex(0); // "Site Name"
        EXPECT_EQ(comparison->currentText(), QStringLiteral("="));
        EXPECT_TRUE(range->isHidden());
        dialog->findChild<QLineEdit *>("Edit3")->setText(QStringLiteral("SITE 3"));
        query->click();
        // The filtered read finishes while the dialog is still open.
        EXPECT_TRUE(waitUntil([&] { return !m_page->model().isReading(); }, WaitMs));
        EXPECT_EQ(m_page->model().rowCount(), 5);
        // The count box waits for the dialog to close.
        EXPECT_EQ(total(), QString());
        // Closing the dialog ends its event loop and lets click() return.
        dialog->reject();
    });
    // cxButton8 opens the query dialog.
    click("cxButton8");
    ASSERT_TRUE(sawDialog);
    ASSERT_TRUE(waitUntil([&] { return total() == u"5"; }, WaitMs));

    // "Refresh" keeps the filter; "All" drops it.
    insertSequence(db(), 10, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    click("cxButton7");
    // With the filter kept, one of the ten new rows matches, so 5 becomes 6; All then counts all
    // 60.
    ASSERT_TRUE(waitUntil([&] { return total() == u"6"; }, WaitMs));
    click("cxButton2");
    ASSERT_TRUE(waitUntil([&] { return total() == u"60"; }, WaitMs));
}

// Every 5 ms a report is inserted and a refresh requested, 100 times. The reads must be fewer than
// the requests, and the final list must still hold all 150 rows (50 + 100).
TEST_F(RecordsPageTest, aBurstOfReportsIsReadAFewTimesAndShowsEveryRow)
{
    // Counts the snapshots the model applies, one per completed read.
    QSignalSpy applied(&m_page->model(), &ReportListModel::snapshotApplied);
    int sent = 0;
    QTimer burst;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&burst, &QTimer::timeout, [&] {
        // Each report is one second later than the one before.
        insertSequence(db(), 1, QDateTime(QDate(2025, 1, 1), QTime(0, 0)).addSecs(sent));
        m_shell->recordsPage().refreshAlarmReportPage();
        if (++sent == 100)
            burst.stop();
    });
    burst.start(5);
    ASSERT_TRUE(waitUntil([&] { return sent == 100 && m_page->model().rowCount() == 150; },
                          WaitMs));
    ASSERT_TRUE(settle());
    const qint64 elapsed = clock.elapsed();
    // At most three reads a second, plus the one that may start at once.
    EXPECT_LE(applied.size(), elapsed / RefreshPacer::MinIntervalMs + 2) << elapsed << " ms";
    // Fewer reads than refresh requests shows the requests were merged.
    EXPECT_LT(applied.size(), 100);
    EXPECT_EQ(m_page->model().rowCount(), 150);
}

// While the page is hidden, a refresh leaves the requested generation as it was. Showing the page
// again reads the three new reports, giving 53 rows.
TEST_F(RecordsPageTest, aHiddenPageIsOnlyMarkedStale)
{
    m_page->hide();
    const quint64 before = m_page->model().requestedGeneration();
    insertSequence(db(), 3, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    m_shell->recordsPage().refreshAlarmReportPage();
    // Runs queued events, so a request posted by the refresh would already have raised the
    // generation.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_page->model().requestedGeneration(), before);
    m_page->show();
    ASSERT_TRUE(waitUntil([&] { return m_page->model().rowCount() == 53; }, WaitMs));
}

// An editor opened on row 3 stays open while six newer reports arrive and moves with its report to
// row 9 (3 + 6). It keeps the typed text and, on Return, stores on the report it was opened for.
TEST_F(RecordsPageTest, anOpenEditorSurvivesArrivingReportsAndStoresOnItsRow)
{
    auto *view = child<ReportGridView>("cxGrid3");
    const QModelIndex cell = view->model()->index(3, int(ReportColumn::AlarmItem));
    // Taken before the inserts, so the store is checked on this report and not on whatever row 3
    // holds later. With 50 seeded reports newest first, row 3 is Item 46 (50 − 1 − 3), as the
    // export test's seven rows run from Item 6 to Item 0.
    const qint64 id = m_page->model().cachedRow(3)->reportId;
    view->setCurrentIndex(cell);
    view->edit(cell);
    ASSERT_TRUE(view->isEditing());
    auto *editor = view->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Checked on site"));

    insertSequence(db(), 6, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    m_shell->recordsPage().refreshAlarmReportPage();
    ASSERT_TRUE(waitUntil([&] { return m_page->model().rowCount() == 56; }, WaitMs));
    EXPECT_TRUE(view->isEditing());
    EXPECT_EQ(view->currentIndex().row(), 9);
    // Nothing is stored before the edit is committed.
    EXPECT_EQ(scalar("select AlarmItem from AutoReportLog where ReportId = ?", {id}).toString(),
              QStringLiteral("Item 46"));

    // What the operator typed is still there.
    EXPECT_EQ(editor->text(), QStringLiteral("Checked on site"));
    // Return commits the edit, and the table is read only after the editor has closed.
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !view->isEditing(); }, WaitMs));
    EXPECT_EQ(scalar("select AlarmItem from AutoReportLog where ReportId = ?", {id}).toString(),
              QStringLiteral("Checked on site"));
}

// Applying the read-only user's limits stops editing and disables cxButton5. Applying
// Administrator enables it again, yet the button stays hidden.
TEST_F(RecordsPageTest, aReadOnlyUserCannotEdit)
{
    // The shell's current user is set to match the role passed next.
    m_shell->selectionState.CurrentUser.PopeName = QStringLiteral("Read-only user");
    m_shell->recordsPage().applyRoleLimits(QStringLiteral("Read-only user"));
    auto *view = child<ReportGridView>("cxGrid3");
    const QModelIndex cell = view->model()->index(0, int(ReportColumn::SiteName));
    view->setCurrentIndex(cell);
    view->edit(cell);
    EXPECT_FALSE(view->isEditing());
    EXPECT_FALSE(child<QPushButton>("cxButton5")->isEnabled());
    m_shell->recordsPage().applyRoleLimits(QStringLiteral("Administrator"));
    EXPECT_TRUE(child<QPushButton>("cxButton5")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("cxButton5")->isHidden());
}

// The file dialog is answered with a name without extension and the CSV filter, so the file
// written is reports.csv. The wait needs both the file and cxButton9 enabled again.
TEST_F(RecordsPageTest, exportWritesTheChosenFileWithItsExtension)
{
    m_shell->dialogs.answerNext(QDir(folder()).filePath("reports"));
    m_shell->dialogs.chooseFilter(QStringLiteral("CSV, UTF-8 (*.csv)"));
    click("cxButton9");
    const QString written = QDir(folder()).filePath("reports.csv");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(written)
                                    && child<QPushButton>("cxButton9")->isEnabled(); },
                          WaitMs));
    // The dialog offered the workbook filter first, then CSV.
    EXPECT_EQ(m_shell->dialogs.filterLists().value(0),
              QStringLiteral("Excel workbook (*.xlsx);;CSV, UTF-8 (*.csv)"));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // 51 line ends: the header plus the 50 reports.
    EXPECT_EQ(file.readAll().count("\r\n"), 51);
    EXPECT_TRUE(m_shell->boxes.shown().isEmpty());
}

// With no reports, export opens no file dialog and shows no message.
TEST_F(RecordsPageTest, exportOfAnEmptyListDoesNothing)
{
    ASSERT_TRUE(db().exec("delete from AutoReportLog").ok());
    click("cxButton2");
    ASSERT_TRUE(waitUntil([&] { return total() == u"0"; }, WaitMs));
    click("cxButton9");
    EXPECT_TRUE(m_shell->dialogs.captions().isEmpty());
    EXPECT_TRUE(m_shell->boxes.shown().isEmpty());
}

} // namespace
} // namespace rm::test
