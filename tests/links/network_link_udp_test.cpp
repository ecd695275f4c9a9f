// The network link as a UDP server on loopback: datagrams framed by 0x7E reach the engine with
// their sender, the peer table follows the senders, the idle watch frees silent ones, frames go
// back to the right peer, and a port in use is refused.

#include "links/network_link.h"
#include "support/signal_texts.h"
#include "support/wire_frames.h"
#include "testkit/qt_app.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace rm {
namespace {

const QString Loopback = QStringLiteral("127.0.0.1");

class NetworkUdp : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::ensureCoreApp(); }

    void SetUp() override
    {
        ASSERT_TRUE(link.start(ServerProtocol::Udp, 0));
        port = link.serverPort();
        ASSERT_NE(port, 0);
        ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
    }

    void send(QUdpSocket &from, const QByteArray &datagram)
    {
        ASSERT_EQ(from.writeDatagram(datagram, QHostAddress::LocalHost, port), datagram.size());
    }

    // The link has seen the last datagram of `from` (LastUdpPeer is set before any check).
    bool seenFrom(const QUdpSocket &from)
    {
        return QTest::qWaitFor([&] { return link.lastUdpPeerPort() == from.localPort(); }, 5000);
    }

    NetworkLink link;
    quint16 port = 0;
    QUdpSocket client;
};

TEST_F(NetworkUdp, aFramedDatagramIsDeliveredWithItsSender)
{
    QSignalSpy frames(&link, &NetworkLink::frameReceived);
    QSignalSpy connected(&link, &NetworkLink::peerConnected);
    QSignalSpy status(&link, &NetworkLink::statusText);
    const QByteArray frame = test::WireFrame(0x12345678, 0x7E);
    send(client, frame);
    ASSERT_TRUE(frames.wait(5000));

    EXPECT_EQ(frames.at(0).at(0).toByteArray(), frame);
    EXPECT_EQ(frames.at(0).at(1).toString(), Loopback);
    EXPECT_EQ(frames.at(0).at(2).value<quint16>(), client.localPort());
    EXPECT_EQ(test::spiedTexts(connected), QStringList{Loopback});
    EXPECT_EQ(test::spiedTexts(status), QStringList{QStringLiteral("Site IP address 127.0.0.1 Connected")});
    EXPECT_TRUE(link.netConnected());
    EXPECT_TRUE(link.peerRegistered(Loopback));
    EXPECT_EQ(link.lastUdpPeerIp(), Loopback);
    EXPECT_EQ(link.lastUdpPeerPort(), client.localPort());
}

TEST_F(NetworkUdp, datagramsWaitingTogetherAreHandedOnInBatchesOfLimitedSize)
{
    // Everything is written before the event loop runs, so all of it waits in the socket at once.
    constexpr int Count = NetworkLink::MaxBatchDatagrams + 6;
    QList<int> batchSizes;
    int open = -1; // frames of the open batch; -1 outside one
    int outside = 0;
    QObject::connect(&link, &NetworkLink::receiveBatchStarted, &link, [&] {
        EXPECT_EQ(open, -1) << "batches do not nest";
        open = 0;
    });
    QObject::connect(&link, &NetworkLink::frameReceived, &link, [&] { open >= 0 ? ++open : ++outside; });
    QObject::connect(&link, &NetworkLink::receiveBatchFinished, &link, [&] {
        batchSizes.append(open);
        open = -1;
    });
    for (int k = 0; k < Count; ++k)
        send(client, test::WireFrame(0x12345678 + std::uint32_t(k), 0x7E));
    send(client, QByteArray("not a frame")); // read in the second batch, handed on to nobody

    ASSERT_TRUE(QTest::qWaitFor([&] { return open == -1 && batchSizes.value(0) + batchSizes.value(1) == Count; }, 5000));
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(batchSizes, (QList<int>{NetworkLink::MaxBatchDatagrams, 6}));
}

TEST_F(NetworkUdp, datagramsArrivingWhileAReceiverRunsTheEventLoopAreReadAfterIt)
{
    // Many datagrams are read at once. The receiver of the fifth runs the event loop while more
    // arrive: the socket is seen readable then, but nothing is read inside the receiver. Every
    // frame still arrives once, in the order sent, each with its own bytes, and the link goes on
    // reading afterwards.
    constexpr int First = 20, Later = 10;
    QList<QByteArray> sent, received;
    QObject::connect(&link, &NetworkLink::frameReceived, &link, [&](const QByteArray &frame) {
        received.append(frame); // shares the link's buffer, as any receiver may keep it
        if (received.size() != 5)
            return;
        for (int k = 0; k < Later; ++k) {
            const QByteArray later = test::WireFrame(0x22000000 + std::uint32_t(k), 0x7E);
            sent.append(later);
            send(client, later);
        }
        // Loopback delivers at once: the socket is readable now.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    });
    for (int k = 0; k < First; ++k) {
        const QByteArray frame = test::WireFrame(0x11000000 + std::uint32_t(k), 0x7E);
        sent.append(frame);
        send(client, frame);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= First + Later; }, 5000))
        << received.size() << " of " << First + Later << " frames";
    EXPECT_EQ(received, sent);

    const QByteArray last = test::WireFrame(0x33000000, 0x7E);
    send(client, last);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == First + Later + 1; }, 5000));
    EXPECT_EQ(received.back(), last);
}

TEST_F(NetworkUdp, aDatagramNotFramedByFlagsOrTooLongChangesOnlyTheLastSender)
{
    QByteArray longest = QByteArray(1, 0x7E) + QByteArray(NetworkLink::MaxDatagramBytes - 2, 0x11) + QByteArray(1, 0x7E);
    const QByteArray rejected[] = {
        QByteArray("\x7E\x01\x02\x03", 4),
        QByteArray("\x01\x02\x03\x7E", 4),
        QByteArray("hello"),
        longest.left(longest.size() - 1) + QByteArray(2, 0x7E),   // 1026 bytes
    };
    QSignalSpy frames(&link, &NetworkLink::frameReceived);
    QSignalSpy status(&link, &NetworkLink::statusText);
    for (const QByteArray &datagram : rejected) {
        SCOPED_TRACE(datagram.size());
        QUdpSocket sender;
        ASSERT_TRUE(sender.bind(QHostAddress::LocalHost, 0));
        send(sender, datagram);
        ASSERT_TRUE(seenFrom(sender));
        EXPECT_EQ(frames.count(), 0);
        EXPECT_EQ(status.count(), 0);
        EXPECT_FALSE(link.peerRegistered(Loopback));
        EXPECT_FALSE(link.netConnected());
    }
    // The longest datagram the receiver takes still goes through.
    send(client, longest);
    ASSERT_TRUE(frames.wait(5000));
    EXPECT_EQ(frames.at(0).at(0).toByteArray().size(), NetworkLink::MaxDatagramBytes);
}

TEST_F(NetworkUdp, sendToReachesThePeerAtThatPortFromTheServerPort)
{
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, 0));
    const QByteArray frame = test::WireFrame();
    ASSERT_TRUE(link.sendTo(frame, Loopback, other.localPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.hasPendingDatagrams(); }, 5000));
    const QNetworkDatagram got = other.receiveDatagram();
    EXPECT_EQ(got.data(), frame);
    EXPECT_EQ(got.senderPort(), port);
    EXPECT_FALSE(client.hasPendingDatagrams());

    EXPECT_FALSE(link.sendTo(frame, QString(), 9));
    EXPECT_FALSE(link.sendTo(frame, QStringLiteral("not an address"), 9));
}

TEST_F(NetworkUdp, aSilentPeerIsFreedByTheIdleWatch)
{
    link.setTiming(NetworkLink::Timing{10ms, 2});
    ASSERT_TRUE(link.start(ServerProtocol::Udp, 0));
    port = link.serverPort();
    QSignalSpy released(&link, &NetworkLink::peerReleased);
    QSignalSpy status(&link, &NetworkLink::statusText);
    send(client, test::WireFrame());
    ASSERT_TRUE(released.wait(5000));
    EXPECT_EQ(test::spiedTexts(released), QStringList{Loopback});
    EXPECT_EQ(test::spiedTexts(status).last(), QStringLiteral("Device IP address127.0.0.1 Disconnected"));
    EXPECT_FALSE(link.peerRegistered(Loopback));
    // The idle watch leaves NetConnected and ClientTop alone.
    EXPECT_TRUE(link.netConnected());
    EXPECT_TRUE(link.idleWatchActive());
}

TEST_F(NetworkUdp, theHundredAndFirstPeerIsRefusedWhileTheOthersAreServed)
{
    QSignalSpy frames(&link, &NetworkLink::frameReceived);
    QSignalSpy refused(&link, &NetworkLink::connectionsRefused);
    send(client, test::WireFrame());
    ASSERT_TRUE(frames.wait(5000));
    // 99 more peers (addresses reserved for documentation: no traffic goes to them).
    for (int i = 1; i < ClientTable::MaxPeers; ++i)
        ASSERT_TRUE(link.RegisterPeer(QStringLiteral("192.0.2.%1").arg(i)));
    EXPECT_FALSE(link.RegisterPeer(QStringLiteral("198.51.100.1")));
    EXPECT_EQ(test::spiedTexts(refused), QStringList{QStringLiteral("198.51.100.1")});

    // The first peer is still served.
    send(client, test::WireFrame(0x01));
    ASSERT_TRUE(frames.wait(5000));
    EXPECT_EQ(frames.count(), 2);

    // Full with others: a datagram from a new address is dropped.
    link.ReleasePeer(Loopback);
    ASSERT_TRUE(link.RegisterPeer(QStringLiteral("198.51.100.2")));
    QUdpSocket late;
    ASSERT_TRUE(late.bind(QHostAddress::LocalHost, 0));
    send(late, test::WireFrame(0x02));
    ASSERT_TRUE(seenFrom(late));
    EXPECT_EQ(frames.count(), 2);
    EXPECT_EQ(test::spiedTexts(refused).last(), Loopback);

    // A freed entry lets it in.
    link.ReleasePeer(QStringLiteral("192.0.2.7"));
    send(late, test::WireFrame(0x03));
    ASSERT_TRUE(frames.wait(5000));
    EXPECT_TRUE(link.peerRegistered(Loopback));
}

TEST_F(NetworkUdp, aPortInUseIsRefusedWithTheWarning)
{
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    const quint16 taken = holder.localPort();
    const QString warning = QStringLiteral("IP Port\uFF1A%1 is Used\uFF01").arg(taken);

    for (const ServerProtocol protocol : {ServerProtocol::Udp, ServerProtocol::Tcp}) {
        NetworkLink other;
        QSignalSpy messages(&other, &NetworkLink::message);
        EXPECT_FALSE(other.start(protocol, taken));
        EXPECT_FALSE(other.isOpen());
        EXPECT_FALSE(other.netConnected());
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.at(0).at(0).toString(), warning);
        EXPECT_EQ(messages.at(0).at(1).value<LinkMessageKind>(), LinkMessageKind::Warning);
    }
    EXPECT_EQ(warning, QString::fromUtf8("IP Port\xEF\xBC\x9A") + QString::number(taken) + QString::fromUtf8(" is Used\xEF\xBC\x81"));
}

TEST_F(NetworkUdp, aTcpListenerHoldingThePortIsReportedAsInUse)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4, 0));
    NetworkLink other;
    QSignalSpy messages(&other, &NetworkLink::message);
    QSignalSpy glyph(&other, &NetworkLink::glyphChanged);
    QSignalSpy errors(&other, &NetworkLink::communicationError);
    EXPECT_FALSE(other.start(ServerProtocol::Tcp, holder.serverPort()));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), QStringLiteral("IP Port\uFF1A%1 is Used\uFF01").arg(holder.serverPort()));
    EXPECT_EQ(errors.count(), 1);
    // The glyph does not stay "up" for a server that is not running.
    EXPECT_EQ(glyph.last().at(0).toInt(), 0);
    EXPECT_FALSE(other.idleWatchActive());
}

TEST_F(NetworkUdp, startAndStopShowTheServerState)
{
    NetworkLink other;
    QSignalSpy status(&other, &NetworkLink::statusText);
    QSignalSpy glyph(&other, &NetworkLink::glyphChanged);
    QSignalSpy closed(&other, &NetworkLink::closed);
    ASSERT_TRUE(other.start(ServerProtocol::Udp, 0));
    EXPECT_EQ(test::spiedTexts(status), QStringList{QStringLiteral("Server Start-up")});
    EXPECT_EQ(glyph.last().at(0).toInt(), 2);
    EXPECT_EQ(glyph.last().at(1).toString(), QStringLiteral("Ethernet Style"));
    EXPECT_TRUE(other.idleWatchActive());
    ASSERT_TRUE(other.RegisterPeer(QStringLiteral("192.0.2.1")));

    other.stop();
    EXPECT_EQ(test::spiedTexts(status).last(), QStringLiteral("Server is closed"));
    EXPECT_EQ(glyph.last().at(0).toInt(), 0);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(other.isOpen());
    EXPECT_FALSE(other.idleWatchActive());
    EXPECT_FALSE(other.peerRegistered(QStringLiteral("192.0.2.1")));
    EXPECT_FALSE(other.sendTo(test::WireFrame(), Loopback, port));

    // GPRS captions.
    other.setGprsStyle(true);
    ASSERT_TRUE(other.start(ServerProtocol::Tcp, 0));
    EXPECT_EQ(test::spiedTexts(glyph, 1).mid(2),
              (QStringList{QStringLiteral("GPRS Style"), QStringLiteral("GPRS Styled")}));
    EXPECT_EQ(test::spiedTexts(status).mid(2),
              (QStringList{QStringLiteral("Connecting..."), QStringLiteral("Server Start-up")}));
}

} // namespace
} // namespace rm
