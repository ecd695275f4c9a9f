#include "links/network_link.h"

#include "protocol/frame.h"

#include <QNetworkDatagram>
#include <QPointer>

namespace rm {

namespace {

QString siteAddressText(const QString &ip, const char *what)
{
    return QStringLiteral("Site IP address ") + ip + QLatin1String(what);
}

QString portInUseText(quint16 port)
{
    return QStringLiteral("IP Port\uFF1A") + QString::number(port) + QStringLiteral(" is Used\uFF01");
}

bool isFlagged(const QByteArray &data)
{
    constexpr char Flag = static_cast<char>(FrameFlag);
    return !data.isEmpty() && data.front() == Flag && data.back() == Flag;
}

// Frames the receiver of one batch: receiveBatchStarted() now, receiveBatchFinished() when the
// scope ends, whichever way it ends (unless the link itself is gone).
class ReceiveBatch
{
public:
    explicit ReceiveBatch(NetworkLink *link) : m_link(link) { Q_EMIT link->receiveBatchStarted(); }
    ~ReceiveBatch()
    {
        if (m_link)
            Q_EMIT m_link->receiveBatchFinished();
    }
    ReceiveBatch(const ReceiveBatch &) = delete;
    ReceiveBatch &operator=(const ReceiveBatch &) = delete;

private:
    QPointer<NetworkLink> m_link;
};

} // namespace

QString PeerAddressText(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

NetworkLink::NetworkLink(QObject *parent) : Link(parent)
{
    setTiming(Timing{});
    connect(&m_timer3, &QTimer::timeout, this, &NetworkLink::onIdleWatch);
    connect(&m_udp, &QUdpSocket::readyRead, this, &NetworkLink::onDatagrams);
    connect(&m_server, &QTcpServer::newConnection, this, &NetworkLink::onNewConnections);
}

NetworkLink::~NetworkLink()
{
    for (auto &[socket, connection] : m_connections)
        socket->disconnect(this);
}

void NetworkLink::setTiming(const Timing &timing)
{
    m_timing = timing;
    m_timer3.setInterval(timing.idleTick);
}

quint16 NetworkLink::serverPort() const
{
    if (!m_running)
        return 0;
    return m_protocol == ServerProtocol::Tcp ? m_server.serverPort() : m_udp.localPort();
}

qsizetype NetworkLink::heldStreamBytes() const
{
    qsizetype held = 0;
    for (const auto &[socket, connection] : m_connections)
        held += connection.cutter.heldBytes();
    return held;
}

QString NetworkLink::styleCaption() const
{
    return m_gprs ? QStringLiteral("GPRS Style") : QStringLiteral("Ethernet Style");
}

bool NetworkLink::start(ServerProtocol protocol, quint16 port)
{
    // A start always stops the previous server first; its peers are gone with it.
    const bool wasRunning = m_running;
    closeServers();
    m_table.freeAll();
    if (wasRunning)
        Q_EMIT closed();

    if (!CheckPortFree(port)) {
        m_timer3.stop();
        m_netConnected = false;
        m_errorString = portInUseText(port);
        return false;
    }
    m_protocol = protocol;
    Q_EMIT glyphChanged(2, styleCaption());
    if (!m_timer3.isActive())
        m_timer3.start();

    if (protocol == ServerProtocol::Tcp) {
        if (!m_server.listen(QHostAddress::AnyIPv4, port)) {
            failStart(m_server.errorString(), m_server.serverError() == QAbstractSocket::AddressInUseError, port);
            return false;
        }
        // The listener is up.
        Q_EMIT glyphChanged(2, m_gprs ? QStringLiteral("GPRS Styled") : QStringLiteral("Ethernet Style"));
        Q_EMIT statusText(QStringLiteral("Connecting..."));
    } else if (!m_udp.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress)) {
        failStart(m_udp.errorString(), m_udp.error() == QAbstractSocket::AddressInUseError, port);
        return false;
    }
    m_running = true;
    m_errorString.clear();
    Q_EMIT statusText(QStringLiteral("Server Start-up"));
    Q_EMIT opened();
    return true;
}

void NetworkLink::failStart(const QString &text, bool addressInUse, quint16 port)
{
    // The port passed the check but the server could not take it (another TCP listener, no
    // permission): the link is down, so the glyph says so and the idle watch stops.
    closeServers();
    m_timer3.stop();
    m_netConnected = false;
    m_errorString = text;
    Q_EMIT glyphChanged(0, styleCaption());
    if (addressInUse)
        Q_EMIT message(portInUseText(port), LinkMessageKind::Warning);
    Q_EMIT communicationError(text);
}

void NetworkLink::stop()
{
    const bool wasRunning = m_running;
    closeServers();
    m_table.freeAll();
    m_netConnected = false;
    Q_EMIT glyphChanged(0, styleCaption());
    m_timer3.stop();
    Q_EMIT statusText(QStringLiteral("Server is closed"));
    if (wasRunning)
        Q_EMIT closed();
}

void NetworkLink::closeServers()
{
    endReadPassBatch();
    m_running = false;
    m_server.close();
    // The connections are closed quietly: a server stop marks every site itself.
    auto connections = std::exchange(m_connections, {});
    for (auto &[socket, connection] : connections) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_udp.close();
}

bool NetworkLink::CheckPortFree(quint16 port)
{
    QUdpSocket scratch;
    if (scratch.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress))
        return true;
    if (scratch.error() != QAbstractSocket::AddressInUseError)
        return true;
    Q_EMIT message(portInUseText(port), LinkMessageKind::Warning);
    return false;
}

bool NetworkLink::RegisterPeer(const QString &ip, QTcpSocket *connection)
{
    if (m_table.RegisterPeer(ip, connection) != ClientTable::Registration::Refused)
        return true;
    Q_EMIT connectionsRefused(ip);
    return false;
}

void NetworkLink::ReleasePeer(const QString &ip)
{
    m_table.ReleasePeer(ip);
    if (!m_table.anyInUse())
        m_netConnected = false;
}

bool NetworkLink::sendTo(QByteArrayView wire, const QString &ip, quint16 port)
{
    if (!m_running)
        return false;
    if (m_protocol == ServerProtocol::Tcp) {
        // Several connections may come from one address (units behind one gateway): with a port
        // the frame goes back on exactly that connection; without one, or when that connection
        // is gone, on the peer table's connection of the address.
        if (port != 0) {
            for (const auto &[socket, connection] : m_connections) {
                if (connection.ip == ip && connection.port == port
                    && socket->state() == QAbstractSocket::ConnectedState)
                    return socket->write(wire.data(), wire.size()) == wire.size();
            }
        }
        return sendToAnyPeer(wire, {ip});
    }
    const QHostAddress address(ip);
    if (address.isNull())
        return false;
    return m_udp.writeDatagram(wire.data(), wire.size(), address, port) == wire.size();
}

bool NetworkLink::sendToAnyPeer(QByteArrayView wire, const QStringList &ips)
{
    if (!m_running || m_protocol != ServerProtocol::Tcp)
        return false;
    for (int i = 0; i <= m_table.ClientTop(); ++i) {
        const ClientRecord &record = m_table.entry(i);
        if (!record.InUse || !ips.contains(record.PeerIP))
            continue;
        QTcpSocket *socket = record.Connection.data();
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        if (socket->write(wire.data(), wire.size()) == wire.size())
            return true;
    }
    return false;
}

void NetworkLink::onDatagrams()
{
    QPointer<NetworkLink> self(this);
    // The datagrams waiting in the socket are handed on in batches, so that their receiver can
    // store them with one disk sync. The first of a batch is read through the socket object; the
    // rest waiting are read many at a time. A batch starts with a read through the object, and
    // so does the end (the read that finds none): the object then watches the socket again.
    // (While its receivers run, it announces nothing new, even when one runs the event loop: the
    // read after the batch finds what came meanwhile.)
    while (self) {
        // Read into a buffer kept from datagram to datagram (one byte longer than the longest
        // datagram taken, so that a longer one shows as too long); its size is the datagram's.
        m_datagram.resize(MaxDatagramBytes + 1);
        QHostAddress sender;
        quint16 port = 0;
        const qint64 read = m_udp.readDatagram(m_datagram.data(), m_datagram.size(), &sender, &port);
        if (read < 0)
            return;
        m_datagram.resize(read);
        const ReceiveBatch batch(this);
        bool isV4 = false;
        const quint32 v4 = sender.toIPv4Address(&isV4);
        if (!takeDatagram(m_datagram, isV4 ? addressText(v4) : PeerAddressText(sender), port) || !self)
            return;
        int taken = 1;
        while (taken < MaxBatchDatagrams) {
            const int wanted = MaxBatchDatagrams - taken;
            const int got = m_waiting.read(m_udp.socketDescriptor(), wanted);
            for (int i = 0; i < got; ++i) {
                if (!takeDatagram(m_waiting.bytes(i), addressText(m_waiting.senderIPv4(i)),
                                  m_waiting.senderPort(i)) ||
                    !self)
                    return;
            }
            taken += got;
            if (got < std::min(wanted, WaitingDatagrams::MostPerRead))
                break; // the socket is empty
        }
    }
}

bool NetworkLink::takeDatagram(QByteArray data, const QString &ip, quint16 port)
{
    // `data` shares the read buffer: should a receiver keep it, the next read into that buffer
    // makes a new one.
    m_lastUdpPeerIp = ip;
    m_lastUdpPeerPort = port;
    if (data.size() > MaxDatagramBytes || !isFlagged(data))
        return true;
    if (!RegisterPeer(ip))
        return true;
    QPointer<NetworkLink> self(this);
    m_netConnected = true;
    Q_EMIT statusText(siteAddressText(ip, " Connected"));
    Q_EMIT peerConnected(ip);
    if (!self)
        return false;
    Q_EMIT frameReceived(data, ip, port);
    return true;
}

QString NetworkLink::addressText(quint32 v4)
{
    // Units send again and again from the same few addresses: their texts are kept (and all
    // forgotten once many have come).
    constexpr qsizetype MostKept = 4096;
    if (const auto found = m_addressTexts.constFind(v4); found != m_addressTexts.cend())
        return *found;
    if (m_addressTexts.size() >= MostKept)
        m_addressTexts.clear();
    return *m_addressTexts.insert(v4, QHostAddress(v4).toString());
}

void NetworkLink::onNewConnections()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        TcpConnection connection;
        connection.ip = PeerAddressText(socket->peerAddress());
        connection.port = socket->peerPort();
        m_connections.emplace(socket, std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onClientRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onClientGone(socket, false); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
            // A peer's orderly or abrupt close is a disconnection, reported by disconnected().
            if (error != QAbstractSocket::RemoteHostClosedError)
                onClientGone(socket, true);
        });

        // Client accepted, then client connected.
        Q_EMIT statusText(QStringLiteral("Starting server"));
        if (!m_timer3.isActive())
            m_timer3.start();
        QPointer<NetworkLink> self(this);
        onClientConnected(socket);
        if (!self || !m_running)
            return;
    }
}

void NetworkLink::onClientConnected(QTcpSocket *socket)
{
    const QString ip = m_connections.at(socket).ip;
    if (!RegisterPeer(ip, socket)) {
        dropConnection(socket);
        return;
    }
    if (m_gprs)
        return;
    Q_EMIT statusText(siteAddressText(ip, " Connected"));
    m_netConnected = true;
    Q_EMIT peerConnected(ip);
}

void NetworkLink::onClientRead(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    const QString ip = it->second.ip;
    const quint16 port = it->second.port;
    const QList<QByteArray> frames = it->second.cutter.feed(socket->readAll());

    if (frames.isEmpty())
        return;
    QPointer<NetworkLink> self(this);
    joinReadPassBatch();
    for (const QByteArray &frame : frames) {
        // The connection may have gone while a receiver ran a local event loop.
        if (!self || m_connections.find(socket) == m_connections.end())
            return;
        if (!RegisterPeer(ip, socket)) {
            dropConnection(socket);
            return;
        }
        m_netConnected = true;
        Q_EMIT statusText(siteAddressText(ip, " Connected"));
        Q_EMIT frameReceived(frame, ip, port);
    }
}

void NetworkLink::joinReadPassBatch()
{
    if (m_readPassBatchOpen)
        return;
    m_readPassBatchOpen = true;
    Q_EMIT receiveBatchStarted();
    // Posted: runs once the loop has delivered every read that was ready in this pass.
    QMetaObject::invokeMethod(this, &NetworkLink::endReadPassBatch, Qt::QueuedConnection);
}

void NetworkLink::endReadPassBatch()
{
    if (!m_readPassBatchOpen)
        return;
    m_readPassBatchOpen = false;
    Q_EMIT receiveBatchFinished();
}

void NetworkLink::onClientGone(QTcpSocket *socket, bool error)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    // The frames already read (this connection's last ones among them) are stored and answered
    // before the close is handled.
    QPointer<NetworkLink> self(this);
    endReadPassBatch();
    if (!self)
        return;
    it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    const QString ip = it->second.ip;
    dropConnection(socket);

    // The peer stays while another connection of the same address is alive.
    if (QTcpSocket *other = otherLiveConnection(ip, socket)) {
        const int index = m_table.find(ip);
        if (index >= 0) {
            const QTcpSocket *tracked = m_table.entry(index).Connection.data();
            if (!tracked || tracked == socket)
                m_table.setConnection(ip, other);
        }
        return;
    }
    ReleasePeer(ip);
    Q_EMIT peerReleased(ip);
    Q_EMIT statusText(siteAddressText(ip, error ? " Connection error" : " Disconnected"));
}

void NetworkLink::dropConnection(QTcpSocket *socket)
{
    // Forgotten at once, closed quietly, deleted from the event loop (this may run inside one
    // of the socket's own signals).
    m_connections.erase(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

QTcpSocket *NetworkLink::otherLiveConnection(const QString &ip, const QTcpSocket *except) const
{
    for (const auto &[socket, connection] : m_connections) {
        if (socket != except && connection.ip == ip && socket->state() == QAbstractSocket::ConnectedState)
            return socket;
    }
    return nullptr;
}

void NetworkLink::onIdleWatch()
{
    const QStringList released = m_table.IdleWatch(m_timing.idleTickLimit);
    QPointer<NetworkLink> self(this);
    for (const QString &ip : released) {
        Q_EMIT peerReleased(ip);
        if (!self)
            return;
        Q_EMIT statusText(QStringLiteral("Device IP address") + ip + QStringLiteral(" Disconnected"));
    }
}

} // namespace rm
