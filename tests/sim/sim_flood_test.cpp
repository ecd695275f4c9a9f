// The load generator against an in-test UDP station that answers every report as the station
// does (or answers none): counts, losses and the answer-time statistics.

#include "sim/support/station_side.h"
#include "testkit/qt_app.h"

#include "sim/flood.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace rm;
using namespace rm::sim;
using namespace rm::simtest;

namespace {

// Answers every report datagram at once, from the event loop.
class AnsweringStation : public QObject
{
public:
    // With answer false the station still counts each datagram but never replies. That makes every
    // report of a run time out on the unit side.
    explicit AnsweringStation(bool answer) : m_answer(answer)
    {
        // Port 0 lets the system pick a free loopback port; port() reads the chosen one back for
        // FloodOptions.stationPort.
        m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                // The buffer is sized to the next pending datagram so that readDatagram takes the
                // whole datagram in one call.
                QByteArray d(static_cast<qsizetype>(m_socket.pendingDatagramSize()), '\0');
                QHostAddress from;
                quint16 port = 0;
                // readDatagram returns -1 on failure; clamping to 0 keeps resize from getting a
                // negative size.
                d.resize(std::max<qint64>(m_socket.readDatagram(d.data(), d.size(), &from, &port), 0));
                ++received;
                const SearchResult found = SearchBinaryFrame(d);
                // Datagrams with no findable frame are still counted in received, but they get no
                // reply.
                if (!m_answer || found.outcome != SearchOutcome::Found)
                    continue;
                const QByteArray raw = stationAutoResponseRaw(found.frame);
                // The answer goes back to the datagram's source address and port, so each
                // simulated unit gets its own answer.
                m_socket.writeDatagram(EscapeFrame(raw, raw.size() - 1), from, port);
            }
        });
    }
    quint16 port() const { return m_socket.localPort(); }
    // This counts every datagram read, answered or not; the closed-loop test compares it with
    // stats.sent.
    int received = 0;

private:
    bool m_answer;
    QUdpSocket m_socket;
};

// The list is filled from 100 down to 1, so these expectations only hold if percentile sorts its
// input before ranking. With nearest rank, p50 of {4,1,3,2} is rank ceil(0.5*4)=2 of the sorted
// 1,2,3,4, giving 2. For the hundred values, p99 is rank 99, which is 99, and p100 is rank 100,
// which is 100. An empty list gives 0.
TEST(Percentile, NearestRank)
{
    EXPECT_EQ(percentile({}, 50), 0);
    EXPECT_EQ(percentile({5}, 99), 5);
    EXPECT_EQ(percentile({4, 1, 3, 2}, 50), 2);
    QList<double> hundred;
    for (int i = 100; i >= 1; --i)
        hundred.append(i);
    EXPECT_EQ(percentile(hundred, 99), 99);
    EXPECT_EQ(percentile(hundred, 100), 100);
}

TEST(Flood, ClosedLoopCountsEveryAnsweredReport)
{
    test::ensureCoreApp();
    AnsweringStation station(true);
    FloodOptions options;
    options.stationPort = station.port();
    options.units = 5;
    options.count = 60;
    options.timeoutMs = 5000;
    FloodRun run(options);
    QSignalSpy finished(&run, &FloodRun::finished);
    run.start();
    // The 30 s wait bounds the whole run; finished is the only sign that the run is over.
    ASSERT_TRUE(finished.wait(30000));
    const FloodStats stats = run.stats();
    EXPECT_EQ(stats.sent, 60);
    EXPECT_EQ(stats.answered, 60);
    EXPECT_EQ(stats.lost, 0);
    EXPECT_EQ(stats.bad, 0);
    EXPECT_EQ(station.received, 60);
    // A positive median shows that answer times were measured and not left at zero.
    EXPECT_GT(stats.medianMs, 0);
    EXPECT_GE(stats.p99Ms, stats.medianMs);
    EXPECT_TRUE(FloodRun::summaryLine(stats).startsWith(QStringLiteral("flood sent=60 answered=60 lost=0 bad=0 ")));
}

TEST(Flood, ReportsWithoutAnswerCountAsLost)
{
    test::ensureCoreApp();
    AnsweringStation station(false);
    FloodOptions options;
    options.stationPort = station.port();
    options.units = 3;
    options.count = 6;
    // With a 30 ms timeout and a silent station, each of the 6 reports should soon become lost
    // rather than answered.
    options.timeoutMs = 30;
    FloodRun run(options);
    QSignalSpy finished(&run, &FloodRun::finished);
    run.start();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(run.stats().sent, 6);
    EXPECT_EQ(run.stats().answered, 0);
    EXPECT_EQ(run.stats().lost, 6);
}

TEST(Flood, OpenLoopSendsTheCountAtTheRate)
{
    test::ensureCoreApp();
    AnsweringStation station(true);
    FloodOptions options;
    options.stationPort = station.port();
    options.units = 4;
    // A rate is set here, unlike the closed-loop test; the expectations below check only counts,
    // not timing.
    options.rate = 1000;
    options.count = 40;
    options.timeoutMs = 5000;
    FloodRun run(options);
    QSignalSpy finished(&run, &FloodRun::finished);
    run.start();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(run.stats().sent, 40);
    // Every sent report must end as either answered or lost, so the two together must equal sent.
    EXPECT_EQ(run.stats().answered + run.stats().lost, 40);
    EXPECT_EQ(run.stats().answered, 40);
}

} // namespace
