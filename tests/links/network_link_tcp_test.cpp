// The network link as a TCP server on loopback: connections become peers, the byte stream is cut
// into frames whatever the reads, disconnections and silence free peers, frames go back through
// the peer's connection, and the 101st peer's connection is closed.

#include "links/network_link.h"
#include "support/signal_texts.h"
#include "support/wire_frames.h"
#include "testkit/qt_app.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace rm {
namespace {

// Every client here connects from loopback, so all real peers in these tests share this address.
// Only their ports tell connections apart.
const QString Loopback = QStringLiteral("127.0.0.1");

class NetworkTcp : public ::testing::Test
{
protected:
    // Qt sockets and timers need an application object. It is created once for the whole suite.
    static void SetUpTestSuite() { test::ensureCoreApp(); }

    void SetUp() override { startServer(); }

    // Port 0 lets the system choose a free port, which is read back through serverPort. Timing is
    // applied before start; one test restarts the server through this with a faster watch.
    void startServer(NetworkLink::Timing timing = {})
    {
        link.setTiming(timing);
        ASSERT_TRUE(link.start(ServerProtocol::Tcp, 0));
        port = link.serverPort();
        ASSERT_NE(port, 0);
    }

    // A client connected and seen by the server.
    std::unique_ptr<QTcpSocket> connectClient()
    {
        auto socket = std::make_unique<QTcpSocket>();
        // The count is taken before connecting, so the wait needs the server to have accepted this
        // socket, not only the client side to report it is connected.
        const int before = link.connectionCount();
        socket->connectToHost(QHostAddress::LocalHost, port);
        // This is EXPECT, not ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value. On timeout the socket is still returned.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return socket->state() == QAbstractSocket::ConnectedState && link.connectionCount() > before;
        }, 5000));
        return socket;
    }

    static void write(QTcpSocket &socket, QByteArrayView bytes)
    {
        // flush returns false when nothing was left to write, so an empty write buffer also counts
        // as flushed.
        ASSERT_EQ(socket.write(bytes.data(), bytes.size()), bytes.size());
        ASSERT_TRUE(socket.flush() || socket.bytesToWrite() == 0);
    }

    NetworkLink link;
    quint16 port = 0;
};

TEST_F(NetworkTcp, aConnectionMakesItsAddressAConnectedPeer)
{
    QSignalSpy status(&link, &NetworkLink::statusText);
    QSignalSpy connected(&link, &NetworkLink::peerConnected);
    auto client = connectClient();
    // The peer is registered after the connection is seen, so registration is awaited before the
    // status texts are compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.peerRegistered(Loopback); }, 5000));
    EXPECT_EQ(test::spiedTexts(status),
              (QStringList{QStringLiteral("Starting server"), QStringLiteral("Site IP address 127.0.0.1 Connected")}));
    EXPECT_EQ(test::spiedTexts(connected), QStringList{Loopback});
    EXPECT_TRUE(link.netConnected());
}

TEST_F(NetworkTcp, onGprsOnlyTheFirstFrameShowsThePeerConnected)
{
    // In GPRS style, a connection alone registers the peer but neither emits peerConnected nor
    // sets netConnected. The first frame does both.
    link.setGprsStyle(true);
    QSignalSpy connected(&link, &NetworkLink::peerConnected);
    QSignalSpy frames(&link, &NetworkLink::frameReceived);
    auto client = connectClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.peerRegistered(Loopback); }, 5000));
    EXPECT_EQ(connected.count(), 0);
    EXPECT_FALSE(link.netConnected());

    write(*client, test::WireFrame());
    ASSERT_TRUE(frames.wait(5000));
    EXPECT_TRUE(link.netConnected());
}

TEST_F(NetworkTcp, aFrameSplitAtEveryOffsetIsDeliveredOnce)
{
    QSignalSpy frames(&link, &NetworkLink::frameReceived);
    auto client = connectClient();
    const QByteArray frame = test::WireFrame(0x12345678, 0x5E);
    // Cuts run from 1 to size minus 1, so both pieces are non-empty. One fixture connection serves
    // every cut.
    for (qsizetype cut = 1; cut < frame.size(); ++cut) {
        SCOPED_TRACE(cut);
        write(*client, QByteArrayView(frame).first(cut));
        // The server has read the first piece before the second is written.
        ASSERT_TRUE(QTest::qWaitFor([&] { return link.heldStreamBytes() == cut; }, 5000));
        // Without the wait above, both writes could reach the server in one read, and the split
        // would not be exercised.
        write(*client, QByteArrayView(frame).sliced(cut));
        ASSERT_TRUE(frames.wait(5000));
        ASSERT_EQ(frames.count(), 1);
        // frameReceived carries the frame, the sender's address and the sender's port. The port is
        // the client socket's local port.
        EXPECT_EQ(frames.at(0).at(0).toByteArray(), frame);
        EXPECT_EQ(frames.at(0).at(1).toString(), Loopback);
        EXPECT_EQ(frames.at(0).at(2).value<quint16>(), client->localPort());
        // Cleared so that the next cut again expects exactly one frame.
        frames.clear();
    }
}

TEST_F(NetworkTcp, severalFramesInOneWriteAreEachDelivered)
{
    QSignalSpy frames(&link, &NetworkLink::frameReceived);
    auto client = connectClient();
    const QByteArray a = test::WireFrame(1, 0x7E);
    const QByteArray b = test::WireFrame(2);
    const QByteArray c = test::WireFrame(3, 0x5E);
    // "\r\n" comes before a and "noise" between b and c. Only the three frames come out, in their
    // written order.
    write(*client, "\r\n" + a + b + "noise" + c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.count() == 3; }, 5000));
    EXPECT_EQ(frames.at(0).at(0).toByteArray(), a);
    EXPECT_EQ(frames.at(1).at(0).toByteArray(), b);
    EXPECT_EQ(frames.at(2).at(0).toByteArray(), c);
}

TEST_F(NetworkTcp, anOverlongRunIsDroppedAndTheNextFrameStillArrives)
{
    QSignalSpy frames(&link, &NetworkLink::frameReceived);
    auto client = connectClient();
    // An opening flag and far more than a frame without a closing one, then noise, the closing
    // flag of that run and a good frame.
    write(*client, QByteArray(1, 0x7E) + QByteArray(5000, 0x41));
    const QByteArray frame = test::WireFrame();
    // The 300 noise bytes belong to the overlong run already being dropped. Only the flag after
    // them lets the cutter start looking again.
    write(*client, QByteArray(300, 0x42) + QByteArray(1, 0x7E) + frame);
    ASSERT_TRUE(frames.wait(5000));
    ASSERT_EQ(frames.count(), 1);
    EXPECT_EQ(frames.at(0).at(0).toByteArray(), frame);
    // Nothing stays held after the good frame, so the dropped bytes left nothing behind.
    EXPECT_EQ(link.heldStreamBytes(), 0);
}

TEST_F(NetworkTcp, aDisconnectReleasesThePeer)
{
    auto client = connectClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.peerRegistered(Loopback); }, 5000));
    // The spies are made after registration, so they record only what the disconnect causes.
    QSignalSpy released(&link, &NetworkLink::peerReleased);
    QSignalSpy status(&link, &NetworkLink::statusText);
    client->disconnectFromHost();
    ASSERT_TRUE(released.wait(5000));
    EXPECT_EQ(test::spiedTexts(released), QStringList{Loopback});
    EXPECT_EQ(test::spiedTexts(status).last(), QStringLiteral("Site IP address 127.0.0.1 Disconnected"));
    EXPECT_FALSE(link.peerRegistered(Loopback));
    EXPECT_FALSE(link.netConnected());
    // The only peer was released, so ClientTop returns to 0, as the table does when its last peer
    // goes.
    EXPECT_EQ(link.clientTable().ClientTop(), 0);
    EXPECT_EQ(link.connectionCount(), 0);
    // With no peer and no connection left, sending to the address fails.
    EXPECT_FALSE(link.sendTo(test::WireFrame(), Loopback, 0));
}

TEST_F(NetworkTcp, sendToGoesThroughThePeersConnection)
{
    auto client = connectClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.peerRegistered(Loopback); }, 5000));
    const QByteArray frame = test::WireFrame(0x01020304);
    ASSERT_TRUE(link.sendTo(frame, Loopback, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->bytesAvailable() >= frame.size(); }, 5000));
    EXPECT_EQ(client->readAll(), frame);

    // This address was never registered, so the send fails.
    EXPECT_FALSE(link.sendTo(frame, QStringLiteral("192.0.2.1"), 0));
    // The walk takes the first tracked peer among the addresses given.
    ASSERT_TRUE(link.sendToAnyPeer(frame, {QStringLiteral("192.0.2.1"), Loopback}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->bytesAvailable() >= frame.size(); }, 5000));
    EXPECT_EQ(client->readAll(), frame);
}

TEST_F(NetworkTcp, theHundredAndFirstPeersConnectionIsClosed)
{
    // The table is filled directly with 100 addresses that have no connections. The loopback
    // connection is then the 101st peer.
    for (int i = 1; i <= ClientTable::MaxPeers; ++i)
        ASSERT_TRUE(link.RegisterPeer(QStringLiteral("192.0.2.%1").arg(i)));
    QSignalSpy refused(&link, &NetworkLink::connectionsRefused);
    QSignalSpy frames(&link, &NetworkLink::frameReceived);

    auto client = std::make_unique<QTcpSocket>();
    QSignalSpy gone(client.get(), &QTcpSocket::disconnected);
    client->connectToHost(QHostAddress::LocalHost, port);
    // The refused address is reported, and the server closes the socket; the client sees that as
    // disconnected.
    ASSERT_TRUE(refused.wait(5000));
    EXPECT_EQ(test::spiedTexts(refused), QStringList{Loopback});
    // The disconnect may already have happened during the wait above, hence the count check before
    // waiting.
    ASSERT_TRUE(gone.count() > 0 || gone.wait(5000));
    EXPECT_EQ(link.connectionCount(), 0);
    EXPECT_FALSE(link.peerRegistered(Loopback));
    for (int i = 1; i <= ClientTable::MaxPeers; ++i)
        EXPECT_TRUE(link.peerRegistered(QStringLiteral("192.0.2.%1").arg(i)));

    // Once a peer is freed a new connection is served.
    link.ReleasePeer(QStringLiteral("192.0.2.50"));
    // Freeing one entry makes room for the loopback peer, which then registers and delivers
    // frames.
    auto second = connectClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.peerRegistered(Loopback); }, 5000));
    write(*second, test::WireFrame());
    ASSERT_TRUE(frames.wait(5000));
}

TEST_F(NetworkTcp, aSilentPeerIsFreedButItsConnectionStaysOpen)
{
    // The server is restarted with a much faster idle watch, so a client that sends nothing is
    // freed soon after connecting.
    startServer(NetworkLink::Timing{10ms, 2});
    QSignalSpy released(&link, &NetworkLink::peerReleased);
    QSignalSpy status(&link, &NetworkLink::statusText);
    QSignalSpy frames(&link, &NetworkLink::frameReceived);
    auto client = connectClient();
    // The watch may already have freed it while the client was connecting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return released.count() > 0; }, 5000));
    EXPECT_EQ(test::spiedTexts(released), QStringList{Loopback});
    // The idle release's status text differs from a disconnect's: it says "Device" and has no
    // space before the address. The exact text is checked.
    EXPECT_TRUE(test::spiedTexts(status).contains(QStringLiteral("Device IP address127.0.0.1 Disconnected")));
    EXPECT_FALSE(link.peerRegistered(Loopback));
    // Freeing the peer does not close its socket. The connection stays counted and the client
    // stays connected.
    EXPECT_EQ(link.connectionCount(), 1);
    EXPECT_EQ(client->state(), QAbstractSocket::ConnectedState);

    // Its next frame makes it a peer again (the watch slowed down so that it stays one).
    link.setTiming(NetworkLink::Timing{1h, 30});
    write(*client, test::WireFrame());
    ASSERT_TRUE(frames.wait(5000));
    EXPECT_TRUE(link.peerRegistered(Loopback));
}

TEST_F(NetworkTcp, aSecondConnectionOfTheSameAddressKeepsThePeer)
{
    // Both connections come from loopback and share one peer entry.
    auto first = connectClient();
    auto second = connectClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.peerRegistered(Loopback); }, 5000));
    QSignalSpy released(&link, &NetworkLink::peerReleased);

    first->disconnectFromHost();
    // While one connection of the address remains, the peer is kept. Only closing the last one
    // releases it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.connectionCount() == 1; }, 5000));
    EXPECT_EQ(released.count(), 0);
    EXPECT_TRUE(link.peerRegistered(Loopback));
    // Frames now go through the connection that is left.
    const QByteArray frame = test::WireFrame();
    ASSERT_TRUE(link.sendTo(frame, Loopback, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->bytesAvailable() >= frame.size(); }, 5000));

    second->disconnectFromHost();
    ASSERT_TRUE(released.wait(5000));
    EXPECT_FALSE(link.peerRegistered(Loopback));
}

TEST_F(NetworkTcp, aFrameWithThePeersPortGoesBackOnThatConnection)
{
    // Units behind one gateway share an address; each answer must reach the unit that asked.
    auto first = connectClient();
    auto second = connectClient();
    auto third = connectClient();
    const QByteArray frame = test::WireFrame();
    // Sending in the order second, first, third shows that the port picks the connection, not
    // connection order. The target is drained by readAll, so after each send every socket must
    // show no bytes.
    for (QTcpSocket *target : {second.get(), first.get(), third.get()}) {
        ASSERT_TRUE(link.sendTo(frame, Loopback, target->localPort()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return target->bytesAvailable() >= frame.size(); }, 5000));
        EXPECT_EQ(target->readAll(), frame);
        for (QTcpSocket *other : {first.get(), second.get(), third.get()})
            EXPECT_EQ(other->bytesAvailable(), 0);
    }
}

TEST_F(NetworkTcp, stoppingTheServerClosesEveryConnectionQuietly)
{
    auto client = connectClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.peerRegistered(Loopback); }, 5000));
    QSignalSpy released(&link, &NetworkLink::peerReleased);
    QSignalSpy gone(client.get(), &QTcpSocket::disconnected);
    // stop closes every connection without emitting peerReleased. It also clears the peer
    // registrations and the connected flag.
    link.stop();
    ASSERT_TRUE(gone.wait(5000));
    EXPECT_EQ(released.count(), 0);
    EXPECT_EQ(link.connectionCount(), 0);
    EXPECT_FALSE(link.netConnected());
    EXPECT_FALSE(link.peerRegistered(Loopback));
}

// The order in which the link reported a batch's frames and the connections' releases.
class BatchRecorder
{
public:
    // Each signal adds one entry, and frames are recorded by their size, so a test can compare the
    // exact order of batches, frames and releases.
    explicit BatchRecorder(NetworkLink &link)
    {
        QObject::connect(&link, &NetworkLink::receiveBatchStarted, &link, [this] { events << QStringLiteral("started"); });
        QObject::connect(&link, &NetworkLink::receiveBatchFinished, &link, [this] { events << QStringLiteral("finished"); });
        QObject::connect(&link, &NetworkLink::frameReceived, &link,
                         [this](const QByteArray &frame) { events << QStringLiteral("frame %1").arg(frame.size()); });
        QObject::connect(&link, &NetworkLink::peerReleased, &link, [this] { events << QStringLiteral("released"); });
    }
    QStringList events;
};

TEST_F(NetworkTcp, framesOfConnectionsReadyInOnePassShareOneBatch)
{
    auto first = connectClient();
    auto second = connectClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.connectionCount() == 2 && link.peerRegistered(Loopback); }, 5000));
    BatchRecorder recorder(link);
    // Both in the server's sockets before its event loop runs again.
    write(*first, test::WireFrame(1) + test::WireFrame(2));
    write(*second, test::WireFrame(3));
    // Five events mean started, three frames and finished. The two connections' frames share one
    // batch, with one start and one finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.events.contains(QStringLiteral("finished")); }, 5000));
    ASSERT_EQ(recorder.events.size(), 5) << recorder.events.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(recorder.events.first(), QStringLiteral("started"));
    EXPECT_EQ(recorder.events.count(QStringLiteral("started")), 1);
    EXPECT_EQ(recorder.events.last(), QStringLiteral("finished"));

    // Each read is a batch again once the loop has gone round.
    recorder.events.clear();
    write(*first, test::WireFrame(4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.events.contains(QStringLiteral("finished")); }, 5000));
    // A single frame now gives its own batch: started, one frame, finished.
    EXPECT_EQ(recorder.events.size(), 3) << recorder.events.join(QLatin1Char(',')).toStdString();
}

TEST_F(NetworkTcp, aCloseIsHandledAfterTheBatchOfTheConnectionsLastFrame)
{
    auto client = connectClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.peerRegistered(Loopback); }, 5000));
    BatchRecorder recorder(link);
    const QByteArray frame = test::WireFrame(5);
    write(*client, frame);
    // The close follows the write at once, so the frame and the close can reach the server
    // together. The release must still come after that frame's batch has finished.
    client->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.events.contains(QStringLiteral("released")); }, 5000));
    EXPECT_EQ(recorder.events, (QStringList{QStringLiteral("started"), QStringLiteral("frame %1").arg(frame.size()),
                                            QStringLiteral("finished"), QStringLiteral("released")}));
}

} // namespace
} // namespace rm
