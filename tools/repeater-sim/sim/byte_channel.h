#pragma once
// The medium between a unit endpoint and the station: a UDP socket, a TCP connection or a serial
// device. A channel moves bytes only; what the bytes mean is the endpoint's business.
//
// Writes honour a Pacing (split into pieces with a gap, or one byte at a time): queued pieces
// go out in order from a timer on the channel's thread, so a frame written slowly is never
// interleaved with the next one.

#include "sim/misbehaviour.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QTimer;
class QUdpSocket;
class QTcpSocket;

namespace rm::sim {

class FdPort;

class ByteChannel : public QObject
{
    Q_OBJECT
public:
    explicit ByteChannel(QObject *parent = nullptr);
    ~ByteChannel() override;

    // Starts the medium; `ready` or `failed` follows (possibly before open() returns).
    virtual void open() = 0;
    // "udp", "tcp" or "serial".
    virtual QString kind() const = 0;
    // "local=ADDR:PORT station=ADDR:PORT" or "device=PATH".
    virtual QString describe() const = 0;
    // Datagram media deliver whole messages: a frame never spans two reads.
    virtual bool isDatagram() const { return false; }
    // The link type byte of frames the unit originates on this medium (3 network, 1 serial).
    virtual std::uint8_t linkType() const { return 3; }

    void setPacing(const Pacing &pacing) { m_pacing = pacing; }
    void send(const QByteArray &bytes);

Q_SIGNALS:
    void ready();
    void received(const QByteArray &bytes);
    void failed(const QString &text);
    void eventLine(const QString &line);

protected:
    virtual void writeNow(const QByteArray &piece) = 0;

private:
    void writeNextPiece();

    Pacing m_pacing;
    QList<QByteArray> m_pieces;
    QTimer *m_paceTimer = nullptr;
};

// "HOST:PORT" to address and port; false when the text is not that.
bool parseHostPort(const QString &text, QHostAddress *address, quint16 *port);

class UdpChannel : public ByteChannel
{
    Q_OBJECT
public:
    UdpChannel(QHostAddress station, quint16 stationPort, quint16 localPort = 0, QObject *parent = nullptr);
    void open() override;
    QString kind() const override { return QStringLiteral("udp"); }
    QString describe() const override;
    bool isDatagram() const override { return true; }
    quint16 localPort() const;
    // Sends from this address (a null address: the loopback address for a station on loopback,
    // else any). Several units on one machine each get an address of their own, 127.0.0.10,
    // 127.0.0.11, ..., as units in the field have. Call before open().
    void setLocalAddress(const QHostAddress &address) { m_localAddress = address; }

protected:
    void writeNow(const QByteArray &piece) override;

private:
    void readDatagrams();

    QHostAddress m_station;
    quint16 m_stationPort;
    quint16 m_localPort;
    QHostAddress m_localAddress;
    QUdpSocket *m_socket;
};

// A TCP client that keeps its connection: when the station closes it or cannot be reached, it
// tries again after `reconnectMs`, as a field unit does. Writes while disconnected are dropped
// (reported), the report resend covers them.
class TcpChannel : public ByteChannel
{
    Q_OBJECT
public:
    TcpChannel(QHostAddress station, quint16 stationPort, int reconnectMs = 1000, QObject *parent = nullptr);
    void open() override;
    QString kind() const override { return QStringLiteral("tcp"); }
    QString describe() const override;
    bool isConnected() const;
    // Connects from this address (a null address: the one the system picks). Call before open().
    void setLocalAddress(const QHostAddress &address) { m_localAddress = address; }

protected:
    void writeNow(const QByteArray &piece) override;

private:
    void scheduleReconnect();

    QHostAddress m_station;
    quint16 m_stationPort;
    int m_reconnectMs;
    QHostAddress m_localAddress;
    QTcpSocket *m_socket;
    QTimer *m_reconnectTimer;
};

class SerialChannel : public ByteChannel
{
    Q_OBJECT
public:
    explicit SerialChannel(QString devicePath, QObject *parent = nullptr);
    void open() override;
    QString kind() const override { return QStringLiteral("serial"); }
    QString describe() const override;
    std::uint8_t linkType() const override { return 1; }

protected:
    void writeNow(const QByteArray &piece) override;

private:
    QString m_path;
    FdPort *m_port;
};

} // namespace rm::sim
