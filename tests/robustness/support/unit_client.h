#pragma once
// The field side of a robustness test: one UDP socket or one TCP connection to the station on
// 127.0.0.1, sending bytes as they are and collecting everything the station sends back.
//
// Receiving is event-driven: what arrives is collected while any wait of the test runs the event
// loop (testkit/wait_until.h).

#include <QByteArray>
#include <QList>
#include <QTcpSocket>
#include <QUdpSocket>

#include <memory>

namespace rm::test {

class UnitClient {
public:
    enum class Transport { Udp, Tcp };

    UnitClient(Transport transport, quint16 stationPort);

    // TCP: waits for the connection. UDP: always true.
    bool connectToStation(int deadlineMs);

    // UDP: one datagram. TCP: the bytes appended to the stream.
    bool send(const QByteArray &bytes);

    // Waits until the station has sent `expected` and consumes it: on UDP that one datagram (the
    // others stay, answers to several units may arrive in any order); on TCP the stream up to and
    // including it. A deadline of 0 only looks at what has arrived.
    bool awaitBytes(const QByteArray &expected, int deadlineMs);

    // Datagrams received (UDP) or the stream's bytes (TCP) so far, not yet consumed.
    const QList<QByteArray> &datagrams() const { return m_datagrams; }
    const QByteArray &stream() const { return m_stream; }

private:
    void readAll();
    bool consume(const QByteArray &expected);

    Transport m_transport;
    quint16 m_port;
    std::unique_ptr<QUdpSocket> m_udp;
    std::unique_ptr<QTcpSocket> m_tcp;
    QList<QByteArray> m_datagrams;
    QByteArray m_stream;
};

} // namespace rm::test
