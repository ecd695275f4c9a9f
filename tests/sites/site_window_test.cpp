// The site map page inside the real main window: the engine's refreshes reach the map through
// the window's routes (a report from repeater-sim turns a lamp green, then red), the log-on
// applies the page's role limits, and a double click opens the site on the Configure page.

#include "testkit/window_station.h"

#include "app/station_links.h"
#include "app/windows/selection_state.h"
#include "app/windows/shell_services.h"
#include "sites/site_map_grid.h"
#include "sites/site_map_state.h"
#include "store/database.h"
#include "store/unit_creation.h"
#include "testkit/wait_until.h"

#include <QGroupBox>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace rm::test {
namespace {

// The simulator's path is built from RM_BIN_DIR, which is set at build time.
const QString SimProgram = QStringLiteral(RM_BIN_DIR "/repeater-sim");

class SiteWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WindowStationOptions options;
        options.link = QStringLiteral("udp");
        m_station = std::make_unique<WindowStation>(options);
        ASSERT_TRUE(m_station->ok()) << m_station->error().toStdString();
        ASSERT_TRUE(m_station->logOnAs(QStringLiteral("admin"), QStringLiteral("Administrator")));
        for (const auto &[name, number, column] : {std::tuple{"North", "0000001A", 0}, std::tuple{"South", "0000002B", 1}}) {
            UnitRecord site;
            site.devName = QString::fromLatin1(name);
            site.devNum = QString::fromLatin1(number);
            site.ipAddress = QStringLiteral("127.0.0.%1").arg(10 + column);
            site.ipPort = QStringLiteral("5000");
            site.col = column;
            site.row = 0;
            ASSERT_TRUE(createSite(m_station->database(), site).ok());
        }
        m_station->shell().sitesPage().loadFirstSite();
        m_grid = m_station->find<SiteMapGrid>(QStringLiteral("RzStringGrid1"));
        ASSERT_NE(m_grid, nullptr);
    }
    // The simulator is killed, with up to five seconds allowed for it to end, before the station
    // is torn down.
    void TearDown() override
    {
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.kill();
            m_sim.waitForFinished(5000);
        }
        m_station.reset();
    }
    // Takes the column first and the row second, while the grid's item() takes the row first. It
    // reads the pixel 7 right of and 7 below the cell's top-left corner from a fresh grab of the
    // viewport.
    QRgb lamp(int column, int row)
    {
        const QRect cell = m_grid->visualItemRect(m_grid->item(row, column));
        return m_grid->viewport()->grab().toImage().pixel(cell.left() + 7, cell.top() + 7);
    }

    std::unique_ptr<WindowStation> m_station;
    SiteMapGrid *m_grid = nullptr;
    QProcess m_sim;
};

TEST_F(SiteWindow, ReportsReachTheMapThroughTheEngine)
{
    // South selected, so North's lamp is on the plain ground.
    m_grid->setCurrentCell(0, 1);
    // setCurrentCell takes the row first, so (0, 1) is South. Before any report, North's sample
    // shows the palette's Dark colour.
    EXPECT_EQ(lamp(0, 0), m_grid->palette().color(QPalette::Dark).rgb());
    m_sim.start(SimProgram, {QStringLiteral("unit"), QStringLiteral("--station"),
                             QStringLiteral("127.0.0.1:%1").arg(m_station->linkPort()), QStringLiteral("--udp"),
                             QStringLiteral("--site"), QStringLiteral("0000001A"), QStringLiteral("--local-address"),
                             QStringLiteral("127.0.0.10")});
    ASSERT_TRUE(m_sim.waitForStarted(5000));
    // Each command line goes to the simulator's standard input; within ten seconds the map turns
    // green after the report and red after the alarm.
    m_sim.write("report 3\n");
    EXPECT_TRUE(waitUntil([&] { return lamp(0, 0) == NormalDotColour.rgb(); }, 10000));
    m_sim.write("alarm 0301=1\n");
    EXPECT_TRUE(waitUntil([&] { return lamp(0, 0) == AlarmDotColour.rgb(); }, 10000));
    // South's lamp stays on the plain ground, so only North was changed.
    EXPECT_EQ(lamp(1, 0), m_grid->palette().color(QPalette::Dark).rgb());
}

// Administrator sees the group box and the delete button; Operator keeps the box but loses the
// delete button; Read-only user loses the box.
TEST_F(SiteWindow, RolesAndOpening)
{
    auto *box = m_station->find<QGroupBox>(QStringLiteral("GroupBox1"));
    auto *deleteButton = m_station->find<QPushButton>(QStringLiteral("cxButton12"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(deleteButton->isVisible());
    ASSERT_TRUE(m_station->addUser(QStringLiteral("op"), QStringLiteral("pw"), QStringLiteral("Operator")));
    ASSERT_TRUE(m_station->logOnAs(QStringLiteral("op"), QStringLiteral("Operator")));
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(deleteButton->isVisible());
    ASSERT_TRUE(m_station->addUser(QStringLiteral("ro"), QStringLiteral("pw"), QStringLiteral("Read-only user")));
    ASSERT_TRUE(m_station->logOnAs(QStringLiteral("ro"), QStringLiteral("Read-only user")));
    EXPECT_FALSE(box->isVisible());

    const QRect south = m_grid->visualItemRect(m_grid->item(0, 1));
    // A click and then a double click on South's cell; afterwards the shell shows page 1, the
    // Configure page, with South selected.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, Qt::NoModifier, south.center());
    QTest::mouseDClick(m_grid->viewport(), Qt::LeftButton, Qt::NoModifier, south.center());
    EXPECT_EQ(m_station->shell().currentPage(), 1);
    EXPECT_EQ(m_station->shell().selection().site.DevName, QStringLiteral("South"));
    // siteNumber holds the DevNum text read as hexadecimal: '0000002B' gives 0x2B.
    EXPECT_EQ(m_station->shell().selection().siteNumber, 0x2Bu);
}

} // namespace
} // namespace rm::test
