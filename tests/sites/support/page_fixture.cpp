/*
 * Support for the site page tests: a shared QApplication made on first need and deleted by a gtest
 * global environment at the end of the run, a builder for stored site records, and the
 * SitePageTest fixture. SetUp opens the page station, wraps it in a TestShell, builds the sites
 * page, routes it into the shell and logs on as Administrator. TearDown destroys these in the
 * reverse order. The remaining helpers query the database, click cells and buttons, and read back
 * the recorded message texts.
 */
#include "page_fixture.h"

#include "sites/site_map_grid.h"
#include "store/unit_creation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

namespace rm::test {

namespace {

// The application object lives from the first test that needs it to the end of the test run,
// and ends before the program's static objects (the Qt SQL globals among them) go.
QApplication *guiApp = nullptr;

class GuiAppEnvironment : public ::testing::Environment
{
public:
    // Runs once every test has finished, so the application is gone before the program's static
    // destructors run.
    void TearDown() override
    {
        delete guiApp;
        guiApp = nullptr;
    }
};

[[maybe_unused]] ::testing::Environment *const guiAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiAppEnvironment);

} // namespace

QApplication &ensureSitesGuiApp()
{
    // Reuses an application that already exists, so every fixture shares one.
    if (auto *existing = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return *existing;
    // argc and argv are static because QApplication keeps references to them for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "rm-sites-test";
    static char *argv[] = {name, nullptr};
    guiApp = new QApplication(argc, argv);
    return *guiApp;
}

// Fills a record with a fixed device type and port 5000; the IP address is empty unless one is
// given.
UnitRecord siteRecord(const QString &name, const QString &number, int column, int row, const QString &ip)
{
    UnitRecord site;
    site.devName = name;
    site.devNum = number;
    site.devType = QStringLiteral("Band selective repeater");
    site.ipAddress = ip;
    site.ipPort = QStringLiteral("5000");
    site.col = column;
    site.row = row;
    return site;
}

void SitePageTest::SetUp()
{
    ensureSitesGuiApp();
    ASSERT_TRUE(m_station.open(m_window));
    m_shell = std::make_unique<TestShell>(*m_station.database, *m_station.engine, *m_station.links, m_window);
    m_page = std::make_unique<SitesPage>(*m_shell);
    m_shell->routeSitesPage(m_page.get());
    // The fixed size and show() give the grid real cell geometry, which the click helpers rely on.
    m_page->pageWidget()->resize(1400, 950);
    m_page->pageWidget()->show();
    logOnAs(QStringLiteral("Administrator"));
}

void SitePageTest::TearDown()
{
    // The page goes before the shell it was built on, and both go before the station closes.
    m_page.reset();
    m_shell.reset();
    m_station.close();
}

void SitePageTest::addSite(const UnitRecord &site)
{
    auto made = createSite(*m_station.database, site);
    ASSERT_TRUE(made.ok()) << made.error().text.toStdString();
    m_page->refreshGridNow();
}

// Returns an invalid QVariant when the query fails or has no rows, which count turns into 0.
QVariant SitePageTest::scalar(const QString &sql, const QVariantList &bindings)
{
    auto rows = m_station.database->exec(sql, bindings);
    if (!rows || rows->isEmpty())
        return {};
    return rows->at(0).value(0);
}

int SitePageTest::count(const QString &sql, const QVariantList &bindings)
{
    return scalar(sql, bindings).toInt();
}

void SitePageTest::clickCell(int column, int row, Qt::MouseButton button)
{
    SiteMapGrid *grid = m_page->grid();
    QTableWidgetItem *item = grid->item(row, column);
    // Scrolls first so the cell's rectangle lies inside the viewport; a press and then a release
    // make one click at its centre.
    grid->scrollToItem(item);
    const QRect rect = grid->visualItemRect(item);
    QTest::mousePress(grid->viewport(), button, Qt::NoModifier, rect.center());
    QTest::mouseRelease(grid->viewport(), button, Qt::NoModifier, rect.center());
}

void SitePageTest::click(const char *buttonName)
{
    auto *button = child<QPushButton>(buttonName);
    ASSERT_NE(button, nullptr) << buttonName;
    // A disabled button would ignore click(), so the test fails here instead of going on silently.
    ASSERT_TRUE(button->isEnabled()) << buttonName << " is disabled";
    button->click();
}

void SitePageTest::logOnAs(const QString &role)
{
    // Sets only the role in the shell's selection state and applies the page's limits for it; no
    // password is checked.
    m_shell->selectionState.CurrentUser.PopeName = role;
    m_page->applyRoleLimits(role);
}

QStringList SitePageTest::messageTexts() const
{
    QStringList texts;
    // Each recorded message is a pair whose second member is the text.
    for (const auto &message : m_window.messages)
        texts.append(message.second);
    return texts;
}

} // namespace rm::test
