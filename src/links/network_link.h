#pragma once
// The network link: the station as a UDP or TCP server on all local IPv4 addresses, the table of
// its peers (ClientTable), the idle watch that frees silent peers (Timer3), and the sending of
// one escaped frame to a peer.
//
// What it hands on: frameReceived() for every datagram that begins and ends with 0x7E and for
// every run "7E ... 7E" cut from a TCP connection's stream (frame_stream_cutter.h), each with
// the sender's address; the engine checks the frame. The datagrams read in one go are framed by
// receiveBatchStarted() and receiveBatchFinished(), so that they can share one commit. The database marks are the owner's:
// peerConnected() asks for the peer's sites to be marked "Connected", peerReleased() for
// "Disconnected"; both are followed by a refresh of the site map.
//
// A peer is identified by its IP address only. At most 100 peers are tracked; a new peer beyond
// that is refused: its datagram is dropped or its connection closed, and connectionsRefused()
// lets the owner log it and warn (once at a time).
//
// Thread: the owning thread (the GUI thread); every signal is emitted there and a receiver may
// run a local event loop. Ownership: the link owns its sockets and the accepted connections.

#include "links/client_table.h"
#include "links/frame_stream_cutter.h"
#include "links/link.h"
#include "links/link_report.h"
#include "links/waiting_datagrams.h"

#include <QByteArrayView>
#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <QUdpSocket>

#include <chrono>
#include <map>

namespace rm {

// Which server runs: the "Protocol:" box of the link configuration.
enum class ServerProtocol { Udp, Tcp };

class NetworkLink final : public Link
{
    Q_OBJECT
public:
    // The receive buffer of the station: a longer datagram is dropped.
    static constexpr qsizetype MaxDatagramBytes = 1025;
    // At most this many waiting datagrams form one batch: a long queue is stored and answered
    // in parts, so the first reports of it are not held back by the last.
    static constexpr int MaxBatchDatagrams = 128;

    struct Timing {
        std::chrono::milliseconds idleTick{3000};   // Timer3
        int idleTickLimit = 30;                       // freed when IdleTicks is above it: 31 ticks
    };

    explicit NetworkLink(QObject *parent = nullptr);
    ~NetworkLink() override;

    void setTiming(const Timing &timing);
    const Timing &timing() const { return m_timing; }

    // "GPRS Remote" (true) or "Ethernet" is the chosen style: decides the glyph captions and
    // whether a TCP connection alone shows its peer as connected.
    void setGprsStyle(bool gprs) { m_gprs = gprs; }
    bool gprsStyle() const { return m_gprs; }

    // Starts the server (the link's part of SwitchServer with `on` set): closes any running
    // server, checks the port, shows the glyph, starts Timer3, opens the UDP socket or the TCP
    // listener on all local IPv4 addresses and shows "Server Start-up". False when the port is
    // in use ("IP Port：<port> is Used！") or cannot be bound; NetConnected is then clear. Port 0
    // takes a free port (tests); serverPort() tells which.
    bool start(ServerProtocol protocol, quint16 port);
    // Stops the server (SwitchServer with `on` clear): closes the sockets and every connection,
    // frees every peer, clears NetConnected, shows glyph 0 and "Server is closed".
    void stop();

    bool isOpen() const override { return m_running; }
    QString errorString() const override { return m_errorString; }
    ServerProtocol protocol() const { return m_protocol; }
    quint16 serverPort() const;

    // A bind attempt on a scratch UDP socket without address sharing. False only when the port
    // is in use; the warning "IP Port：" + port + " is Used！" is then shown.
    bool CheckPortFree(quint16 port);

    // RegisterPeer: true when `ip` is tracked (renewed or claimed). A refusal emits
    // connectionsRefused(ip); the caller drops the peer's data or closes its connection.
    bool RegisterPeer(const QString &ip, QTcpSocket *connection = nullptr);
    // ReleasePeer: frees the entry of `ip`; NetConnected is cleared when no peer is left. Marks
    // nothing and emits nothing: the handlers that call it do.
    void ReleasePeer(const QString &ip);
    bool peerRegistered(const QString &ip) const { return m_table.find(ip) >= 0; }
    const ClientTable &clientTable() const { return m_table; }

    // NetConnected: a peer has shown itself since the last release of all peers.
    bool netConnected() const { return m_netConnected; }

    // Sends one escaped frame (flags included). UDP: a datagram from the server's port to
    // ip:port; TCP: through the connection from ip:port, or (port 0, or that connection gone)
    // the connection of the tracked peer `ip`. True when the whole frame was taken; false when
    // the server is not running, the address is not valid, or (TCP) no live connection fits.
    bool sendTo(QByteArrayView wire, const QString &ip, quint16 port);
    // TCP: walks the table in entry order and sends through the first tracked peer whose address
    // is one of `ips` and whose connection takes the bytes; a failed send goes on to the next.
    bool sendToAnyPeer(QByteArrayView wire, const QStringList &ips);

    // LastUdpPeer: the sender of the last datagram (set before any check of it).
    QString lastUdpPeerIp() const { return m_lastUdpPeerIp; }
    quint16 lastUdpPeerPort() const { return m_lastUdpPeerPort; }

    bool idleWatchActive() const { return m_timer3.isActive(); }
    int connectionCount() const { return static_cast<int>(m_connections.size()); }
    // Bytes of unfinished frames held for all TCP connections together.
    qsizetype heldStreamBytes() const;

Q_SIGNALS:
    // One chunk that begins and ends with 0x7E, from peerIp:peerPort.
    void frameReceived(const QByteArray &chunk, const QString &peerIp, quint16 peerPort);
    // The frames received between these two signals were read in one go: the datagrams waiting
    // in the socket, or the frames of every TCP connection that had data in the same pass of
    // the event loop (each connection's frames in their order; the batch ends before a
    // connection's close is handled, so that the answers to its last frames go out first).
    // Every Started is followed by one Finished.
    void receiveBatchStarted();
    void receiveBatchFinished();
    // Mark the peer's sites "Connected" and refresh the site map.
    void peerConnected(const QString &ip);
    // Mark the peer's sites "Disconnected" and refresh the site map.
    void peerReleased(const QString &ip);
    // The 101st peer was refused.
    void connectionsRefused(const QString &ip);
    // RzStatusPane1.
    void statusText(const QString &text);
    // RzGlyphStatus1: image 2 link up, 0 link down.
    void glyphChanged(int image, const QString &caption);
    // A message box, e.g. the port-in-use warning.
    void message(const QString &text, rm::LinkMessageKind kind);

private:
    struct TcpConnection {
        QString ip;
        quint16 port = 0;
        FrameStreamCutter cutter;
    };

    void closeServers();
    void failStart(const QString &text, bool addressInUse, quint16 port);
    void onDatagrams();
    // One datagram of a batch: checked, its peer registered, handed on. False when the link
    // was destroyed meanwhile.
    bool takeDatagram(QByteArray data, const QString &ip, quint16 port);
    QString addressText(quint32 v4);
    void onNewConnections();
    void onClientConnected(QTcpSocket *socket);
    void onClientRead(QTcpSocket *socket);
    void onClientGone(QTcpSocket *socket, bool error);
    void dropConnection(QTcpSocket *socket);
    // The batch of the TCP reads of this pass of the event loop: opened by the first read that
    // brings frames, ended once the loop is back (or before a close or a stop is handled).
    void joinReadPassBatch();
    void endReadPassBatch();
    QTcpSocket *otherLiveConnection(const QString &ip, const QTcpSocket *except) const;
    void onIdleWatch();
    QString styleCaption() const;

    Timing m_timing;
    bool m_gprs = false;
    ServerProtocol m_protocol = ServerProtocol::Udp;
    bool m_running = false;
    bool m_netConnected = false;
    QString m_errorString;

    QUdpSocket m_udp;
    QByteArray m_datagram; // the datagram being handed on, its buffer kept for the next
    WaitingDatagrams m_waiting{MaxDatagramBytes}; // the rest of a batch, read many at once
    QHash<quint32, QString> m_addressTexts;       // senders' dotted texts
    QTcpServer m_server;
    std::map<QTcpSocket *, TcpConnection> m_connections;
    ClientTable m_table;
    QTimer m_timer3;

    bool m_readPassBatchOpen = false;

    QString m_lastUdpPeerIp;
    quint16 m_lastUdpPeerPort = 0;
};

// The dotted IPv4 form of an address (an IPv4-mapped IPv6 address included); other addresses
// in their usual text form.
QString PeerAddressText(const QHostAddress &address);

} // namespace rm
