#pragma once
// Site page tests: the real page (createSitesPage) on a copy of the shipped database, with the
// real engine and links, under a small shell that records what the page asks of the main
// window and of the other pages. Widgets run under QT_QPA_PLATFORM=offscreen.

#include "engine/support/recording_window.h"

#include "app/station_links.h"
#include "engine/comm_engine.h"
#include "sites/site_map_page.h"
#include "store/database.h"
#include "store/unit_statements.h"
#include "testkit/built_database.h"
#include "testkit/page_shell.h"
#include "testkit/page_station.h"

#include <QApplication>
#include <QWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace rm::test {

QApplication &ensureSitesGuiApp();

class RecordingConfigPage : public ConfigPageHooks
{
public:
    int openings = 0;
    QList<bool> buttonsVisible; // setParameterPageButtonsVisible calls
    void openSite() override { ++openings; }
    void setParameterPageButtonsVisible(bool visible) override { buttonsVisible.append(visible); }
};

class RecordingRecordsPage : public RecordsPageHooks
{
public:
    int fullListResets = 0;
    void resetToFullList() override { ++fullListResets; }
};

// The page shell with the other two pages recording what the site page asks of them.
class TestShell : public PageShell
{
public:
    TestShell(Database &database, CommEngine &engine, StationLinks &links, RecordingWindow &window)
        : PageShell(database, engine, links, window)
    {
        routeConfigPage(&config);
        routeRecordsPage(&records);
    }

    RecordingConfigPage config;
    RecordingRecordsPage records;
};

// A site as the tests store it.
UnitRecord siteRecord(const QString &name, const QString &number, int column, int row,
                      const QString &ip = QString());

class SitePageTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Database &db() { return *m_station.database; }
    SitesPage &page() { return *m_page; }
    TestShell &shell() { return *m_shell; }
    RecordingWindow &window() { return m_window; }
    CommEngine &engine() { return *m_station.engine; }
    StationLinks &links() { return *m_station.links; }

    // Stores a site through the store (not the page), then refreshes the map.
    void addSite(const UnitRecord &site);
    QVariant scalar(const QString &sql, const QVariantList &bindings = {});
    int count(const QString &sql, const QVariantList &bindings = {});

    template <typename T> T *child(const char *name)
    {
        return m_page->pageWidget()->findChild<T *>(QString::fromLatin1(name));
    }
    // Clicks the cell (left button) as the operator would.
    void clickCell(int column, int row, Qt::MouseButton button = Qt::LeftButton);
    void click(const char *buttonName);
    void logOnAs(const QString &role);
    // Texts of the message boxes shown so far.
    QStringList messageTexts() const;

    RecordingWindow m_window;
    PageStation m_station;
    std::unique_ptr<TestShell> m_shell;
    std::unique_ptr<SitesPage> m_page;
};

} // namespace rm::test
