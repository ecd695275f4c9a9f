// The media under a unit besides UDP: a TCP connection to the station (answers, reconnection
// after the station drops it) and the pacing faults that cut what a unit writes.

#include "sim/support/station_side.h"
#include "testkit/qt_app.h"

#include "sim/byte_channel.h"
#include "sim/frame_stream.h"
#include "sim/sim_unit.h"
#include "sim/unit_endpoint.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace rm;
using namespace rm::sim;
using namespace rm::simtest;

namespace {

constexpr std::uint32_t Site = 0x0000BEEF;

// Records the pieces a paced channel writes, with nothing underneath.
class RecordingChannel : public ByteChannel
{
public:
    void open() override { Q_EMIT ready(); }
    QString kind() const override { return QStringLiteral("test"); }
    QString describe() const override { return {}; }
    QList<QByteArray> pieces;

protected:
    void writeNow(const QByteArray &piece) override { pieces.append(piece); }
};

TEST(Pacing, SplitAndSlowWritesKeepOrderAndBytes)
{
    test::ensureCoreApp();
    struct Case {
        Pacing pacing;
        QList<int> sizes;
    };
    const QList<Case> cases = {
        {{0, 50, 0}, {10, 7}},            // unpaced: each write whole
        {{4, 1, 0}, {4, 4, 2, 4, 3}},     // pieces of 4, the frames never mixed
        {{0, 50, 1}, QList<int>(17, 1)},  // one byte at a time
    };
    for (const Case &c : cases) {
        RecordingChannel channel;
        channel.setPacing(c.pacing);
        channel.send(QByteArray(10, 'a'));
        channel.send(QByteArray(7, 'b'));
        ASSERT_TRUE(QTest::qWaitFor([&] { return channel.pieces.size() == c.sizes.size(); }, 5000));
        QByteArray joined;
        for (qsizetype i = 0; i < channel.pieces.size(); ++i) {
            EXPECT_EQ(channel.pieces[i].size(), c.sizes[i]);
            joined += channel.pieces[i];
        }
        EXPECT_EQ(joined, QByteArray(10, 'a') + QByteArray(7, 'b'));
    }
}

class UnitOverTcp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::ensureCoreApp();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        auto *channel = new TcpChannel(QHostAddress(QHostAddress::LocalHost), server.serverPort(), 20);
        endpoint = std::make_unique<UnitEndpoint>(channel);
        endpoint->addUnit(new SimUnit({Site, 0x00, {}}));
        endpoint->open();
        peer = acceptPeer();
        ASSERT_TRUE(peer);
    }

    QTcpSocket *acceptPeer()
    {
        if (!server.hasPendingConnections() && !server.waitForNewConnection(0)
            && !QTest::qWaitFor([this] { return server.hasPendingConnections(); }, 5000))
            return nullptr;
        return server.nextPendingConnection();
    }

    // Sends a query on `socket` and reads the answer from the stream.
    QList<ReceivedFrame> query(QTcpSocket *socket)
    {
        socket->write(stationCommandWire(CmdQuery, Site, 0x00, {{0x0A02, QByteArray(1, '\0')}}));
        FrameStreamReader reader;
        QList<ReceivedFrame> frames;
        [[maybe_unused]] const bool got = QTest::qWaitFor([&] {
            frames += reader.feed(socket->readAll());
            return !frames.isEmpty();
        }, 5000);
        return frames;
    }

    QTcpServer server;
    std::unique_ptr<UnitEndpoint> endpoint;
    QPointer<QTcpSocket> peer;
};

TEST_F(UnitOverTcp, AnswersOnTheConnectionAndReconnectsWhenDropped)
{
    QList<ReceivedFrame> frames = query(peer);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_TRUE(frames[0].crcOk);

    // The station drops the connection: the unit comes back and still answers.
    peer->disconnectFromHost();
    QTcpSocket *again = acceptPeer();
    ASSERT_NE(again, nullptr);
    frames = query(again);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_TRUE(frames[0].crcOk);
}

TEST_F(UnitOverTcp, SplitAnswerArrivesWholeAfterReassembly)
{
    Pacing pacing;
    pacing.splitBytes = 5;
    pacing.splitGapMs = 5;
    endpoint->channel()->setPacing(pacing);
    const QList<ReceivedFrame> frames = query(peer);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_TRUE(frames[0].crcOk);
    EXPECT_EQ(frames[0].wire.size(), 21);
}

} // namespace
