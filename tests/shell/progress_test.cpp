// The progress window through the engine: shown for a command and closed by its answer or by
// the answer time-out; never shown for the automatic answer to a report. A simulated unit
// (repeater-sim) answers over UDP.

#include "app/station_links.h"
#include "app/windows/main_window.h"
#include "app/windows/progress_window.h"
#include "e2e/support/line_process.h"
#include "engine/comm_engine.h"
#include "testkit/wait_until.h"
#include "testkit/window_station.h"

#include <QApplication>
#include <QEvent>
#include <QRegularExpression>
#include <QUdpSocket>

#include <gtest/gtest.h>

using rm::test::LineProcess;
using rm::test::WindowStation;

namespace {

// Counts how often a widget was shown.
class ShowCounter final : public QObject
{
public:
    // The number of Show events seen so far. Each time the watched widget becomes visible, it goes
    // up by one.
    int shows = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        // Returns the base result, so the event still reaches the progress window unchanged.
        return QObject::eventFilter(watched, event);
    }
};

class Progress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rm::test::WindowStationOptions options;
        options.link = QStringLiteral("udp");
        options.timerDivisor = 50;
        options.sites = {{"North", "12345678", "", "127.0.0.1", "5000", 0}};
        m_station = std::make_unique<WindowStation>(options);
        ASSERT_TRUE(m_station->ok()) << m_station->error().toStdString();
        // The filter is installed before the connect-time wait, so any show from that point on is
        // counted.
        m_station->window().progressWindow().installEventFilter(&m_counter);
        // The server's start asked the first site (the current one) for its connect-time answer;
        // nobody answers at its address, so that wait ends by its time-out first.
        ASSERT_TRUE(waitEnded());
    }

    // The site selected as the site map selects it.
    void selectSite()
    {
        // siteNumber is the DevNum digits read as hex. deviceNumber 0 matches the ":00" in the
        // simulator's unit id.
        auto &selection = m_station->shell().selection();
        selection.site.DevName = QStringLiteral("North");
        selection.site.DevNum = QStringLiteral("12345678");
        selection.siteNumber = 0x12345678;
        selection.deviceNumber = 0;
    }

    void TearDown() override
    {
        // Only the first test starts the simulator. Sending "quit" and then waiting lets it exit
        // before the fixture is destroyed.
        if (m_sim.running()) {
            m_sim.writeLine(QStringLiteral("quit"));
            m_sim.waitForFinished();
        }
    }

    // True once nothing is pending. False if the engine is still waiting after 20 s.
    bool waitEnded()
    {
        return rm::test::waitUntil(
            [this] { return m_station->engine().state().pending == rm::PendingCommand::None; }, 20000);
    }

    std::unique_ptr<WindowStation> m_station;
    ShowCounter m_counter;
    LineProcess m_sim{QStringLiteral("unit")};
};

TEST_F(Progress, showsForACommandUntilItsAnswerAndNeverForAnAutoResponse)
{
    // The simulator plays unit 12345678:00 over UDP and sends to the station's own link port,
    // trying once.
    m_sim.start(QStringLiteral(RM_BIN_DIR "/repeater-sim"),
                {QStringLiteral("unit"), QStringLiteral("--unit"), QStringLiteral("12345678:00"), QStringLiteral("--udp"),
                 QStringLiteral("--station"), QStringLiteral("127.0.0.1:%1").arg(m_station->linkPort()),
                 QStringLiteral("--tries"), QStringLiteral("1")});
    ASSERT_TRUE(m_sim.waitStarted());
    QRegularExpressionMatch ready;
    // Captures the simulator's local UDP port from its "ready" line. A negative result means no
    // match, and the transcript is printed.
    ASSERT_GE(m_sim.waitForMatch(LineProcess::Channel::Out, QRegularExpression(QStringLiteral("^ready .*local=[^:]+:(\\d+)")),
                                 0, rm::test::DefaultWaitMs, &ready),
              0)
        << m_sim.transcript().toStdString();

    // The station's server listens on the same port the simulator was told to send to.
    ASSERT_TRUE(m_station->links().network().isOpen());
    ASSERT_EQ(m_station->links().network().serverPort(), m_station->linkPort());
    // A report: answered, no progress window.
    m_sim.writeLine(QStringLiteral("report 3"));
    // The simulator prints "autoresponse" once the station has answered its report. On failure,
    // both sides' state is dumped.
    ASSERT_TRUE(rm::test::waitUntil(
        [this] { return m_sim.findLine(LineProcess::Channel::Out, QStringLiteral("autoresponse")) >= 0; }, 20000))
        << m_sim.transcript().toStdString() << m_station->logLines().join('\n').toStdString() << " last peer "
        << m_station->engine().state().LastPeerIP.toStdString() << " udp peer "
        << m_station->links().lastUdpPeerIp().toStdString() << " boxes " << m_station->boxes().texts().join(" / ").toStdString();
    // Answering the report did not show the progress window.
    EXPECT_EQ(m_counter.shows, 0);

    selectSite();
    // Points the command at the simulator's captured port instead of the site's configured 5000.
    m_station->engine().setCurrentDeviceAddress(QStringLiteral("127.0.0.1"), ready.captured(1));
    ASSERT_TRUE(m_station->engine().startCommand(rm::Command::ChannelSwitchQuery));
    // Starting the command shows the window once, before startCommand returns.
    EXPECT_EQ(m_counter.shows, 1);
    EXPECT_TRUE(m_station->window().progressWindow().isVisible());
    // The simulator's answer ends the pending command. The window then hides, the log records
    // success and the busy cursor is gone.
    ASSERT_TRUE(waitEnded()) << m_sim.transcript().toStdString();
    EXPECT_FALSE(m_station->window().progressWindow().isVisible());
    EXPECT_TRUE(m_station->logLines().contains(QStringLiteral("Command Successfully")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(m_station->window().busyCursor());
}

TEST_F(Progress, staysUntilTheAnswerTimeOutClosesIt)
{
    // A bound socket that never reads or replies, so the command can end only by its time-out.
    // Port 0 lets the system choose.
    QUdpSocket silent;
    ASSERT_TRUE(silent.bind(QHostAddress::LocalHost, 0));
    selectSite();
    m_station->engine().setCurrentDeviceAddress(QStringLiteral("127.0.0.1"), QString::number(silent.localPort()));
    ASSERT_TRUE(m_station->engine().startCommand(rm::Command::ChannelSwitchQuery));
    EXPECT_TRUE(m_station->window().progressWindow().isVisible());
    // For this query command, the progress window gets a command-specific title instead of
    // "Processing".
    EXPECT_EQ(m_station->window().progressWindow().windowTitle(), "Query parameters");
    ASSERT_TRUE(waitEnded());
    EXPECT_FALSE(m_station->window().progressWindow().isVisible());
    // The time-out writes this failure line to the log.
    EXPECT_TRUE(m_station->logLines().contains(
        QStringLiteral("No response received within the specified time, operation failed")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
