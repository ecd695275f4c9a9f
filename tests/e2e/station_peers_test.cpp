// The network server's peers, seen from outside the headless station: a TCP client that goes
// away releases its peer and its site, a UDP peer that falls silent is freed by the idle watch
// (intervals shortened by the test-only timer divisor), and the 101st peer is refused while the
// hundred others are served. Peers are told apart by address only, so the test's extra clients
// bind to 127.0.0.2, 127.0.0.3, ... (the whole 127/8 is loopback).

#include "support/free_port.h"
#include "support/line_process.h"
#include "support/programs.h"
#include "support/read_only_db.h"
#include "support/station_data.h"
#include "support/station_start.h"
#include "testkit/qt_app.h"

#include <QProcess>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace rm::test {
namespace {

using Channel = LineProcess::Channel;

class StationPeers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureCoreApp();
        ASSERT_TRUE(m_data.error().isEmpty()) << m_data.error().toStdString();
        ASSERT_TRUE(m_data.addSite({QStringLiteral("SiteA"), QStringLiteral("12345678"), {}, {}, {}, 0}))
            << m_data.error().toStdString();
        ASSERT_TRUE(m_data.addSite({QStringLiteral("SiteB"), QStringLiteral("87654321"), {}, {}, {}, 0}))
            << m_data.error().toStdString();
        m_port = freePort();
        ASSERT_NE(m_port, 0);
    }

    void startStationAndUnit(const QString &kind, int divisor)
    {
        QString why;
        ASSERT_TRUE(
            startStation(m_station, m_data, kind + QLatin1Char(':') + QString::number(m_port), divisor, &why))
            << why.toStdString();
        m_sim.start(simProgram(),
                    {QStringLiteral("unit"), QStringLiteral("--unit"), QStringLiteral("12345678:00"),
                     QStringLiteral("--tries"), QStringLiteral("1"),
                     kind == QLatin1String("udp") ? QStringLiteral("--udp") : QStringLiteral("--tcp"),
                     QStringLiteral("--station"), QStringLiteral("127.0.0.1:%1").arg(m_port)});
        ASSERT_TRUE(m_sim.waitStarted());
        ASSERT_GE(m_sim.waitForLine(Channel::Out, QStringLiteral("ready ")), 0) << transcripts();
    }

    std::string transcripts() const
    {
        return (m_station.transcript() + '\n' + m_sim.transcript()).toStdString();
    }

    void reportAndAwaitAnswer(int packet)
    {
        const int from = m_sim.lineCount(Channel::Out);
        m_sim.writeLine(QStringLiteral("report 3"));
        const QString answered = QStringLiteral("autoresponse site=12345678 dev=00 pkt=%1 ok=1").arg(packet);
        ASSERT_GE(m_sim.waitForLine(Channel::Out, answered, from), 0) << transcripts();
    }

    QString connectStatus(const QString &devNum)
    {
        ReadOnlyDb db(m_data.databasePath());
        return db.text(
            QStringLiteral("select ConnectStatus from Tab_DevInfo where DevNum=? and SubDevNum='00'"),
            {devNum});
    }

    StationData m_data;
    quint16 m_port = 0;
    LineProcess m_station{QStringLiteral("station")};
    LineProcess m_sim{QStringLiteral("repeater-sim unit")};
};

TEST_F(StationPeers, aTcpClientThatGoesAwayReleasesItsPeerAndItsSite)
{
    ASSERT_NO_FATAL_FAILURE(startStationAndUnit(QStringLiteral("tcp"), 50));
    ASSERT_NO_FATAL_FAILURE(reportAndAwaitAnswer(1));
    EXPECT_EQ(connectStatus(QStringLiteral("12345678")), QStringLiteral("Connected"));

    const int from = m_station.lineCount(Channel::Out);
    m_sim.writeLine(QStringLiteral("quit"));
    ASSERT_TRUE(m_sim.waitForFinished());
    ASSERT_GE(m_station.waitForLine(Channel::Out,
                                    QStringLiteral("[status] Site IP address 127.0.0.1 Disconnected"), from),
              0)
        << transcripts();
    EXPECT_EQ(connectStatus(QStringLiteral("12345678")), QStringLiteral("Disconnected"));
}

TEST_F(StationPeers, aSilentUdpPeerIsFreedByTheIdleWatchAndComesBack)
{
    // Divisor 50: an idle tick of 60 ms, so 31 silent ticks take about 2 s.
    ASSERT_NO_FATAL_FAILURE(startStationAndUnit(QStringLiteral("udp"), 50));
    ASSERT_NO_FATAL_FAILURE(reportAndAwaitAnswer(1));
    EXPECT_EQ(connectStatus(QStringLiteral("12345678")), QStringLiteral("Connected"));

    const int freed = m_station.waitForLine(
        Channel::Out, QStringLiteral("[status] Device IP address127.0.0.1 Disconnected"));
    ASSERT_GE(freed, 0) << transcripts();
    EXPECT_EQ(connectStatus(QStringLiteral("12345678")), QStringLiteral("Disconnected"));

    // The next datagram registers the peer again and is answered.
    ASSERT_NO_FATAL_FAILURE(reportAndAwaitAnswer(2));
    EXPECT_GE(m_station.findLine(Channel::Out, QStringLiteral("[status] Site IP address 127.0.0.1 Connected"),
                                 freed),
              0);
    EXPECT_EQ(connectStatus(QStringLiteral("12345678")), QStringLiteral("Connected"));
}

// One report of site B in its wire form, from the simulator's frame tool.
QByteArray siteBReport()
{
    QProcess tool;
    tool.start(simProgram(), {QStringLiteral("frame"), QStringLiteral("build"), QStringLiteral("--site"),
                              QStringLiteral("87654321"), QStringLiteral("--cmd"), QStringLiteral("1"),
                              QStringLiteral("--obj"), QStringLiteral("0141=03")});
    if (!tool.waitForFinished(DefaultWaitMs) || tool.exitCode() != 0)
        return {};
    return QByteArray::fromHex(tool.readAllStandardOutput().trimmed());
}

TEST_F(StationPeers, theHundredAndFirstPeerIsRefusedWhileTheOthersAreServed)
{
    // The station's own intervals: the extra clients stay silent, and the idle watch must not
    // free them while the table fills.
    ASSERT_NO_FATAL_FAILURE(startStationAndUnit(QStringLiteral("tcp"), 1));
    ASSERT_GE(
        m_station.waitForLine(Channel::Out, QStringLiteral("[status] Site IP address 127.0.0.1 Connected")),
        0)
        << transcripts();

    // Peers 2..100, one address each.
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int host = 2; host <= 100; ++host) {
        auto client = std::make_unique<QTcpSocket>();
        ASSERT_TRUE(client->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(host)), 0)) << host;
        client->connectToHost(QHostAddress::LocalHost, m_port);
        ASSERT_TRUE(client->waitForConnected(DefaultWaitMs)) << host << client->errorString().toStdString();
        ASSERT_GE(
            m_station.waitForLine(Channel::Out,
                                  QStringLiteral("[status] Site IP address 127.0.0.%1 Connected").arg(host)),
            0)
            << transcripts();
        clients.push_back(std::move(client));
    }

    // The 101st: logged, warned once, and its connection closed.
    QTcpSocket refused;
    ASSERT_TRUE(refused.bind(QHostAddress(QStringLiteral("127.0.0.101")), 0));
    refused.connectToHost(QHostAddress::LocalHost, m_port);
    ASSERT_TRUE(refused.waitForConnected(DefaultWaitMs));
    ASSERT_GE(m_station.waitForLine(Channel::Out,
                                    QStringLiteral("Maximum number of connections:100, refused 127.0.0.101")),
              0)
        << transcripts();
    EXPECT_GE(
        m_station.waitForLine(Channel::Err, QStringLiteral("[warning] Maximum number of connections:100")),
        0);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return refused.state() == QAbstractSocket::UnconnectedState; }, DefaultWaitMs));
    EXPECT_LT(m_station.findLine(Channel::Out, QStringLiteral("Site IP address 127.0.0.101 Connected")), 0);

    // The others are served: the unit at 127.0.0.1 and a plain client at 127.0.0.50.
    ASSERT_NO_FATAL_FAILURE(reportAndAwaitAnswer(1));
    const QByteArray report = siteBReport();
    ASSERT_FALSE(report.isEmpty());
    QTcpSocket &peer50 = *clients.at(50 - 2);
    ASSERT_EQ(peer50.state(), QAbstractSocket::ConnectedState);
    peer50.write(report);
    QByteArray answer;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            answer += peer50.readAll();
            return answer.size() > 2 && answer.endsWith('\x7E');
        },
        DefaultWaitMs))
        << transcripts();
    EXPECT_TRUE(answer.startsWith("\x7E\x03\x01\x21\x43\x65\x87")) << answer.toHex().toStdString();

    ReadOnlyDb db(m_data.databasePath());
    EXPECT_EQ(db.text(QStringLiteral("select count(*) from AutoReportLog where DevNum='87654321'")),
              QStringLiteral("1"));
    for (const auto &client : clients)
        EXPECT_EQ(client->state(), QAbstractSocket::ConnectedState);
}

} // namespace
} // namespace rm::test
