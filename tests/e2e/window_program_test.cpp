// The station with its window, run as a process (offscreen): the links run behind the login
// dialog at start, and SIGINT or SIGTERM with that dialog open end it cleanly (status 0, no
// write-ahead log left, the database intact, the port free).

#include "support/free_port.h"
#include "support/line_process.h"
#include "support/programs.h"
#include "support/read_only_db.h"
#include "support/station_data.h"
#include "testkit/qt_app.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <csignal>

namespace rm::test {
namespace {

using Channel = LineProcess::Channel;

// Parameterised by the signal number; SetUp leaves the station running on a free UDP port with its
// login dialog open and one site, SiteA, whose number 12345678 the simulated unit uses.
class WindowProgram : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ensureCoreApp();
        ASSERT_TRUE(m_data.error().isEmpty()) << m_data.error().toStdString();
        // Only name and device number are set; telephone, address and port stay empty and farNum
        // is 0.
        ASSERT_TRUE(m_data.addSite({QStringLiteral("SiteA"), QStringLiteral("12345678"), {}, {}, {}, 0}))
            << m_data.error().toStdString();
        m_port = freePort();
        ASSERT_NE(m_port, 0);

        // The window on the offscreen platform: no display is needed and nothing pops up.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without display variables and with the offscreen platform, the window opens on no
        // screen.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_station.process().setProcessEnvironment(environment);
        m_station.start(stationProgram(),
                        {QStringLiteral("--link"), QStringLiteral("udp:%1").arg(m_port), QStringLiteral("--data-dir"),
                         m_data.root(), QStringLiteral("--test-timer-divisor"), QStringLiteral("50"),
                         QStringLiteral("--test-print-ready")});
        ASSERT_TRUE(m_station.waitStarted());
        // "ready": the main window is initialised and the login dialog is showing.
        ASSERT_GE(m_station.waitForLine(Channel::Out, QStringLiteral("ready")), 0) << transcripts();
    }

    // Both processes' output in one string, for failure messages.
    std::string transcripts() const
    {
        return (m_station.transcript() + QLatin1Char('\n') + m_sim.transcript()).toStdString();
    }

    StationData m_data;
    quint16 m_port = 0;
    LineProcess m_station{QStringLiteral("station")};
    LineProcess m_sim{QStringLiteral("unit")};
};

TEST_P(WindowProgram, answersReportsBehindTheLoginAndEndsCleanlyOnASignal)
{
    // A unit of site 12345678, main unit 00, reporting over UDP to the station's port, with
    // --tries 1.
    m_sim.start(simProgram(), {QStringLiteral("unit"), QStringLiteral("--unit"), QStringLiteral("12345678:00"),
                               QStringLiteral("--udp"), QStringLiteral("--station"),
                               QStringLiteral("127.0.0.1:%1").arg(m_port), QStringLiteral("--tries"),
                               QStringLiteral("1")});
    ASSERT_TRUE(m_sim.waitStarted());
    ASSERT_GE(m_sim.waitForLine(Channel::Out, QStringLiteral("ready ")), 0) << transcripts();
    // Asks the simulator for report 3; its "autoresponse ... ok=N" line shows whether the station
    // answered, and ok=1 is needed.
    m_sim.writeLine(QStringLiteral("report 3"));
    QRegularExpressionMatch match;
    ASSERT_GE(m_sim.waitForMatch(Channel::Out, QRegularExpression(QStringLiteral("^autoresponse .* ok=(\\d)")), 0,
                                 DefaultWaitMs, &match),
              0)
        << transcripts();
    EXPECT_EQ(match.captured(1), QStringLiteral("1")) << transcripts();

    // The signal arrives with the login dialog still open; the station must exit normally with
    // code 0 and log that links and database were closed.
    m_station.sendSignal(GetParam());
    ASSERT_TRUE(m_station.waitForFinished()) << transcripts();
    EXPECT_EQ(m_station.exitStatus(), QProcess::NormalExit) << transcripts();
    EXPECT_EQ(m_station.exitCode(), 0) << transcripts();
    EXPECT_GE(m_station.findLine(Channel::Err, QStringLiteral("received: links and database closed")), 0)
        << transcripts();

    // No -wal file beside the database means the write-ahead log was checkpointed and removed on
    // the way out.
    EXPECT_FALSE(QFile::exists(m_data.databasePath() + QStringLiteral("-wal")));
    ReadOnlyDb db(m_data.databasePath());
    // integrity_check returns the single row "ok" when the file is sound.
    EXPECT_EQ(db.text(QStringLiteral("pragma integrity_check")), QStringLiteral("ok")) << db.error().toStdString();
    // Exactly the one report answered above was logged.
    EXPECT_EQ(db.text(QStringLiteral("select count(*) from AutoReportLog")), QStringLiteral("1"));
    QUdpSocket again;
    // An exclusive bind of the same port succeeds only if the station no longer holds it.
    EXPECT_TRUE(again.bind(QHostAddress::AnyIPv4, m_port, QAbstractSocket::DontShareAddress));
}

// Runs the test once per signal, named SIGTERM or SIGINT.
INSTANTIATE_TEST_SUITE_P(Signals, WindowProgram, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto &testCase) { return std::string(testCase.param == SIGTERM ? "SIGTERM" : "SIGINT"); });

} // namespace
} // namespace rm::test
