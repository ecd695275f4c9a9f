/*
 * Carries bytes between the simulator and the station over UDP, TCP or a serial device.
 * ByteChannel is the shared base. Its send() queues outgoing bytes, optionally cut into fixed-size
 * pieces or single bytes, and writes one piece per tick of the single-shot pace timer. Each
 * subclass supplies open(), describe() and writeNow(), and reports through ready, failed, received
 * and eventLine. UdpChannel sends each piece as its own datagram, TcpChannel reconnects after a
 * pause when the connection drops, and SerialChannel wraps FdPort. parseHostPort turns "host:port"
 * text into an address and port.
 */
#include "sim/byte_channel.h"

#include "sim/fd_port.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace rm::sim {

ByteChannel::ByteChannel(QObject *parent) : QObject(parent)
{
    m_paceTimer = new QTimer(this);
    m_paceTimer->setSingleShot(true);
    connect(m_paceTimer, &QTimer::timeout, this, &ByteChannel::writeNextPiece);
}

ByteChannel::~ByteChannel() = default;

void ByteChannel::send(const QByteArray &bytes)
{
    // slowBytesMs takes precedence and sends single bytes. Otherwise splitBytes sets the piece
    // size, e.g. 4 with 10 bytes gives pieces of 4, 4 and 2.
    const int step = m_pacing.slowBytesMs > 0 ? 1 : m_pacing.splitBytes;
    // Unpaced bytes go out at once only when nothing is queued. Otherwise they join the queue
    // whole, so they cannot overtake earlier pieces.
    if (step <= 0 && m_pieces.isEmpty()) {
        writeNow(bytes);
        return;
    }
    if (step <= 0) {
        m_pieces.append(bytes);
    } else {
        for (qsizetype at = 0; at < bytes.size(); at += step)
            m_pieces.append(bytes.mid(at, step));
    }
    // An active timer will reach the new pieces on its own; otherwise the first piece is written
    // now.
    if (!m_paceTimer->isActive())
        writeNextPiece();
}

void ByteChannel::writeNextPiece()
{
    if (m_pieces.isEmpty())
        return;
    writeNow(m_pieces.takeFirst());
    // The gap is slowBytesMs when set, else splitGapMs. The timer only runs while pieces remain.
    if (!m_pieces.isEmpty())
        m_paceTimer->start(m_pacing.slowBytesMs > 0 ? m_pacing.slowBytesMs : m_pacing.splitGapMs);
}

bool parseHostPort(const QString &text, QHostAddress *address, quint16 *port)
{
    // The last colon separates the port, so a host with colons keeps them. A missing colon (-1) or
    // an empty host (0) is rejected.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    // setAddress parses only numeric addresses, so this one name is mapped by hand.
    if (host == QStringLiteral("localhost"))
        host = QStringLiteral("127.0.0.1");
    bool ok = false;
    const uint value = text.mid(colon + 1).toUInt(&ok);
    // Rejects a non-numeric or empty port, port 0, and anything above 65535.
    if (!ok || value == 0 || value > 65535 || !address->setAddress(host))
        return false;
    *port = static_cast<quint16>(value);
    return true;
}

// ---- UDP ------------------------------------------------------------------------------------

UdpChannel::UdpChannel(QHostAddress station, quint16 stationPort, quint16 localPort, QObject *parent)
    : ByteChannel(parent), m_station(std::move(station)), m_stationPort(stationPort),
      m_localPort(localPort), m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpChannel::readDatagrams);
}

void UdpChannel::open()
{
    // The source address is an explicit m_localAddress when set, else loopback for a loopback
    // station, else any IPv4 address.
    const QHostAddress local = !m_localAddress.isNull() ? m_localAddress
                               : m_station.isLoopback() ? QHostAddress(QHostAddress::LocalHost)
                                                        : QHostAddress(QHostAddress::AnyIPv4);
    // A local port of 0 lets the system choose; localPort() then reports the real one.
    if (!m_socket->bind(local, m_localPort)) {
        Q_EMIT failed(m_socket->errorString());
        return;
    }
    Q_EMIT ready();
}

quint16 UdpChannel::localPort() const
{
    return m_socket->localPort();
}

QString UdpChannel::describe() const
{
    return QStringLiteral("local=%1:%2 station=%3:%4")
        .arg(m_socket->localAddress().toString())
        .arg(m_socket->localPort())
        .arg(m_station.toString())
        .arg(m_stationPort);
}

void UdpChannel::writeNow(const QByteArray &piece)
{
    // A short or failed write is only reported, never retried.
    if (m_socket->writeDatagram(piece, m_station, m_stationPort) != piece.size())
        Q_EMIT eventLine(QStringLiteral("tx-failed transport=udp text=") + m_socket->errorString());
}

void UdpChannel::readDatagrams()
{
    while (m_socket->hasPendingDatagrams()) {
        // The buffer is sized from pendingDatagramSize, clamped to 0 when that is -1. The loop
        // drains every pending datagram, since one readyRead may cover several.
        QByteArray datagram(static_cast<qsizetype>(std::max<qint64>(m_socket->pendingDatagramSize(), 0)), '\0');
        const qint64 n = m_socket->readDatagram(datagram.data(), datagram.size());
        if (n < 0)
            continue;
        datagram.resize(n);
        Q_EMIT received(datagram);
    }
}

// ---- TCP ------------------------------------------------------------------------------------

TcpChannel::TcpChannel(QHostAddress station, quint16 stationPort, int reconnectMs, QObject *parent)
    : ByteChannel(parent), m_station(std::move(station)), m_stationPort(stationPort),
      m_reconnectMs(std::max(reconnectMs, 10)), m_socket(new QTcpSocket(this)), m_reconnectTimer(new QTimer(this))
{
    // The retry timer simply calls open() again; the pause has a floor of 10 ms from the
    // constructor.
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, &TcpChannel::open);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        Q_EMIT eventLine(QStringLiteral("connected transport=tcp ") + describe());
        Q_EMIT ready();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { Q_EMIT received(m_socket->readAll()); });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        Q_EMIT eventLine(QStringLiteral("disconnected transport=tcp station=%1:%2")
                             .arg(m_station.toString())
                             .arg(m_stationPort));
        scheduleReconnect();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // RemoteHostClosedError is left to the disconnected handler, so one drop logs once and
        // schedules once.
        if (error == QAbstractSocket::RemoteHostClosedError)
            return;   // the disconnected signal handles it
        Q_EMIT eventLine(QStringLiteral("tcp-error text=") + m_socket->errorString());
        // Errors while still connected do not reconnect; a refused or timed-out connect does.
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            scheduleReconnect();
    });
}

void TcpChannel::open()
{
    // Aborting first lets the retry timer call open() on a socket in any state.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    // A failed source bind emits failed and schedules no retry.
    if (!m_localAddress.isNull() && !m_socket->bind(m_localAddress, 0)) {
        Q_EMIT failed(m_socket->errorString());
        return;
    }
    // The outcome arrives later through the connected or errorOccurred handler.
    m_socket->connectToHost(m_station, m_stationPort);
}

void TcpChannel::scheduleReconnect()
{
    // A pending retry is kept, so a burst of errors yields one attempt.
    if (!m_reconnectTimer->isActive())
        m_reconnectTimer->start(m_reconnectMs);
}

bool TcpChannel::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

QString TcpChannel::describe() const
{
    return QStringLiteral("local=%1:%2 station=%3:%4")
        .arg(m_socket->localAddress().toString())
        .arg(m_socket->localPort())
        .arg(m_station.toString())
        .arg(m_stationPort);
}

void TcpChannel::writeNow(const QByteArray &piece)
{
    // Pieces sent while disconnected are lost; the pacing queue still moves on.
    if (!isConnected()) {
        Q_EMIT eventLine(QStringLiteral("tx-dropped transport=tcp reason=not-connected"));
        return;
    }
    m_socket->write(piece);
    // Flushing pushes the piece out now instead of at the next event-loop pass.
    m_socket->flush();
}

// ---- serial ---------------------------------------------------------------------------------

SerialChannel::SerialChannel(QString devicePath, QObject *parent)
    : ByteChannel(parent), m_path(std::move(devicePath)), m_port(new FdPort(this))
{
    connect(m_port, &FdPort::bytesRead, this, &ByteChannel::received);
    // Device errors after opening become event lines; failed is only emitted by open().
    connect(m_port, &FdPort::failed, this, [this](const QString &text) {
        Q_EMIT eventLine(QStringLiteral("serial-error device=") + m_path + QStringLiteral(" text=") + text);
    });
}

void SerialChannel::open()
{
    QString error;
    if (!m_port->openDevice(m_path, &error)) {
        Q_EMIT failed(error);
        return;
    }
    Q_EMIT ready();
}

QString SerialChannel::describe() const
{
    return QStringLiteral("device=") + m_path;
}

void SerialChannel::writeNow(const QByteArray &piece)
{
    // Serial writes get no connection check; the piece goes straight to FdPort.
    m_port->write(piece);
}

} // namespace rm::sim
