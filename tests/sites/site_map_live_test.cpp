// The site map with a real field side: repeater-sim units on UDP report to the station's
// network link, the engine writes the states, and the painted lamps follow: green once the unit
// is heard, red while it reports an alarm, green again when the alarm clears; grey for a site
// whose unit is silent.

#include "support/page_fixture.h"

#include "sites/site_map_grid.h"
#include "testkit/wait_until.h"

#include <QImage>
#include <QProcess>

namespace rm::test {
namespace {

const QString SimProgram = QStringLiteral(RM_BIN_DIR "/repeater-sim");

class SiteMapLive : public SitePageTest
{
protected:
    void TearDown() override
    {
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.write("quit\n");
            if (!m_sim.waitForFinished(5000))
                m_sim.kill();
            m_sim.waitForFinished(5000);
        }
        SitePageTest::TearDown();
    }

    // The colour painted at the centre of a cell's lamp.
    QColor lampColour(int column, int row)
    {
        SiteMapGrid *grid = page().grid();
        const QRect cell = grid->visualItemRect(grid->item(row, column));
        const QImage picture = grid->viewport()->grab().toImage();
        return QColor(picture.pixel(cell.left() + 7, cell.top() + 7));
    }
    // Waits for the lamp, reading the map as the engine's refreshes would.
    bool lampBecomes(int column, int row, const QColor &colour)
    {
        return waitUntil(
            [&] {
                page().refreshGridNow();
                return lampColour(column, row).rgb() == colour.rgb();
            },
            10000);
    }

    QProcess m_sim;
};

TEST_F(SiteMapLive, AlarmTurnsTheLampRedThenGreen)
{
    LinkChoice udp;
    udp.kind = LinkKind::Udp;
    ASSERT_TRUE(links().apply(udp).ok);
    addSite(siteRecord(QStringLiteral("Heard"), QStringLiteral("0000001A"), 0, 0, QStringLiteral("127.0.0.10")));
    addSite(siteRecord(QStringLiteral("Silent"), QStringLiteral("0000002B"), 1, 0, QStringLiteral("127.0.0.11")));
    page().loadFirstSite();
    clickCell(5, 5); // no site selected: the lamps are not on the blue of the selection

    const QRgb grey = page().grid()->palette().color(QPalette::Dark).rgb();
    EXPECT_EQ(lampColour(0, 0).rgb(), grey);
    EXPECT_EQ(lampColour(1, 0).rgb(), grey);

    m_sim.setProcessChannelMode(QProcess::MergedChannels);
    m_sim.start(SimProgram, {QStringLiteral("unit"), QStringLiteral("--station"),
                             QStringLiteral("127.0.0.1:%1").arg(links().network().serverPort()), QStringLiteral("--udp"),
                             QStringLiteral("--site"), QStringLiteral("0000001A"), QStringLiteral("--local-address"),
                             QStringLiteral("127.0.0.10")});
    ASSERT_TRUE(m_sim.waitForStarted(5000));
    m_sim.write("report 3\n");
    ASSERT_TRUE(lampBecomes(0, 0, NormalDotColour)) << m_sim.readAll().toStdString();

    m_sim.write("alarm 0301=1\n");
    ASSERT_TRUE(lampBecomes(0, 0, AlarmDotColour)) << m_sim.readAll().toStdString();
    m_sim.write("alarm 0301=0\n");
    ASSERT_TRUE(lampBecomes(0, 0, NormalDotColour)) << m_sim.readAll().toStdString();
    EXPECT_EQ(lampColour(1, 0).rgb(), grey);
}

} // namespace
} // namespace rm::test
