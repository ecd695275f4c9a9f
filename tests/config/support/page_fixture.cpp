/*
 * Routes the engine's window calls that belong to the Configure page to a real ConfigPage, and
 * builds a fixture around a PageStation, a PageShell and that page. Each routed call first goes to
 * RecordingWindow, so tests can check it was made, and then goes to the page. The window's getters
 * read the shell's SelectionState and the page, so SetUp wires both pointers before the page sees
 * its first main-window event. The helpers change site and parameter rows directly with SQL on the
 * station database and read values back the same way.
 */
#include "page_fixture.h"

#include "store/unit_creation.h"
#include "testkit/built_database.h"
#include "testkit/window_station.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace rm::test {

namespace {

// The application object lives to the end of the program (gui_app.h); the GUI test kit's object
// holds the leak suppressions that go with that (fontconfig's caches). This reference links it
// into the tests that use this fixture alone.
[[maybe_unused]] const auto linkWindowTestKit = &WindowStation::logLines;

} // namespace

// ---- routing window ----------------------------------------------------------------------------

void RoutingWindow::refreshParameterPage(int pageNumber, std::optional<quint16> locateCode)
{
    // Recording comes first, so the call is logged even if the page's handling fails a check.
    RecordingWindow::refreshParameterPage(pageNumber, locateCode);
    page->refreshParameterPage(pageNumber, locateCode);
}

void RoutingWindow::setTreeNodeImage(quint8 deviceNumber, TreeImage image)
{
    RecordingWindow::setTreeNodeImage(deviceNumber, image);
    page->setTreeNodeImage(deviceNumber, image);
}

void RoutingWindow::setChannelSwitchBoxes(quint16 flags)
{
    RecordingWindow::setChannelSwitchBoxes(flags);
    page->setChannelSwitchBoxes(flags);
}

void RoutingWindow::setDownlinkChannelBoxes(quint16 flags)
{
    RecordingWindow::setDownlinkChannelBoxes(flags);
    page->setDownlinkChannelBoxes(flags);
}

void RoutingWindow::setFrequencyBox(FrequencyBox box, const QString &text)
{
    RecordingWindow::setFrequencyBox(box, text);
    page->setFrequencyBox(box, text);
}

void RoutingWindow::rebuildFrequencyChannelList()
{
    RecordingWindow::rebuildFrequencyChannelList();
    page->rebuildFrequencyChannelList();
}

void RoutingWindow::openSite()
{
    RecordingWindow::openSite();
    page->openSite();
}

void RoutingWindow::setDeviceNumber(quint8 number)
{
    // The selection is written before the page is told, so a page that reads deviceNumber() back
    // through this window already gets the new number. This call is not passed to RecordingWindow.
    selection->deviceNumber = number;
    page->deviceNumberChanged(number);
}

// ---- fixture -----------------------------------------------------------------------------------

void ConfigPageTest::SetUp()
{
    ensureGuiApp();
    EngineSettings settings;
    settings.answerTickMs = 5;
    // A failed open ends SetUp here, and gtest then skips the test body.
    ASSERT_TRUE(m_station.open(m_window, settings));
    m_shell = std::make_unique<PageShell>(*m_station.database, *m_station.engine, *m_station.links, m_window);
    m_page = std::make_unique<ConfigPage>(*m_shell);
    m_shell->routeConfigPage(m_page.get());
    // Every getter of RoutingWindow dereferences these two pointers, so they must be set before
    // mainWindowShown or any other page call can reach the window.
    m_window.selection = &m_shell->selectionState;
    m_window.page = m_page.get();
    m_page->pageWidget()->resize(1200, 800);
    m_page->pageWidget()->show();
    m_page->mainWindowShown();
    // Tests start with the Administrator role applied to the page; a test for another role calls
    // logOnAs again.
    logOnAs(QStringLiteral("Administrator"));
}

void ConfigPageTest::TearDown()
{
    // The page goes before the shell it was built on, and the shell before the station whose
    // database and engine it references.
    m_page.reset();
    m_shell.reset();
    m_station.close();
}

void ConfigPageTest::addSite(const QString &name, const QString &number, std::array<quint8, 4> opCount)
{
    UnitRecord site;
    site.devName = name;
    site.devNum = number;
    site.devType = QStringLiteral("Band selective repeater");
    site.ipAddress = QStringLiteral("127.0.0.1");
    site.ipPort = QStringLiteral("5000");
    site.col = 0;
    site.row = 0;
    auto made = createSite(*m_station.database, site);
    ASSERT_TRUE(made.ok()) << made.error().text.toStdString();
    // Port p uses opCount[p - 1], and a zero count skips the port. For example, {2,0,0,1} creates
    // two remote units on port 1 and one on port 4, and stores each count in that port's Op column
    // of the main unit's row.
    for (int port = 1; port <= 4; ++port) {
        const int count = opCount[std::size_t(port - 1)];
        if (count == 0)
            continue;
        auto units = createOpticalUnits(*m_station.database, number, name, port, count);
        ASSERT_TRUE(units.ok()) << units.error().text.toStdString();
        auto stored = m_station.database->exec(
            QStringLiteral("update Tab_DevInfo set Op%1SubDevNum=? where DevNum=? and SubDevNum='00'").arg(port),
            {count, number});
        ASSERT_TRUE(stored.ok()) << stored.error().text.toStdString();
    }
}

void ConfigPageTest::openSite(const QString &name, const QString &number, std::array<quint8, 4> opCount)
{
    SelectionState &s = selection();
    s.site = CurDevInfoRecord{};
    s.site.DevName = name;
    s.site.DevNum = number;
    s.site.OpCount = opCount;
    // The site number is parsed as hex, so "12345678" becomes 0x12345678; text that does not parse
    // gives 0.
    s.siteNumber = number.toUInt(nullptr, 16);
    m_page->openSite();
}

void ConfigPageTest::logOnAs(const QString &role)
{
    // The role is kept in the selection, the window and the page's limits, so every reader sees
    // the same value.
    selection().CurrentUser.PopeName = role;
    m_window.role = role;
    m_page->applyRoleLimits(role);
}

void ConfigPageTest::setParam(const QString &unitName, const QString &code, const QString &column,
                              const QVariant &value)
{
    // Column names from the tests' own literals.
    auto done = m_station.database->exec(
        QStringLiteral("update Tab_DevParam set %1=? where DevName=? and ParamCode=?").arg(column),
        {value, unitName, code});
    ASSERT_TRUE(done.ok()) << done.error().text.toStdString();
}

QVariant ConfigPageTest::param(const QString &unitName, const QString &code, const QString &column)
{
    return scalar(QStringLiteral("select %1 from Tab_DevParam where DevName=? and ParamCode=?").arg(column),
                  {unitName, code});
}

QVariant ConfigPageTest::scalar(const QString &sql, const QVariantList &bindings)
{
    auto rows = m_station.database->exec(sql, bindings);
    // A failed query and an empty result both give a null QVariant.
    if (!rows || rows->isEmpty())
        return {};
    return rows->at(0).value(0);
}

void ConfigPageTest::click(const char *buttonName)
{
    auto *button = child<QPushButton>(buttonName);
    // Each ASSERT leaves click early, so a missing, hidden or disabled button is reported and
    // never clicked.
    ASSERT_NE(button, nullptr) << buttonName;
    ASSERT_TRUE(button->isVisible()) << buttonName << " is hidden";
    ASSERT_TRUE(button->isEnabled()) << buttonName << " is disabled";
    button->click();
}

QStringList ConfigPageTest::messageTexts() const
{
    QStringList texts;
    // Only the text half of each recorded message is kept.
    for (const auto &message : m_window.messages)
        texts << message.second;
    return texts;
}

} // namespace rm::test
