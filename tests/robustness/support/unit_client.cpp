/*
 * Plays a field unit that talks to the station on loopback over UDP or TCP, chosen at
 * construction. Only the socket for that transport is created and the other pointer stays null;
 * readAll and consume pick their branch by that pointer. Incoming data is gathered by readAll,
 * both from the socket's readyRead signal and on every poll of awaitBytes, into a list of
 * datagrams or one byte stream. consume then removes the expected answer, and both stores are cut
 * from the oldest end when they grow past their limits.
 */
#include "unit_client.h"

#include "testkit/wait_until.h"

#include <QNetworkDatagram>

namespace rm::test {

namespace {

// Answers the station sends to the junk it is given pile up unread only this far.
constexpr qsizetype KeptDatagrams = 4096;
// A TCP stream keeps only its last 1 MiB.
constexpr qsizetype KeptStreamBytes = 1 << 20;

} // namespace

UnitClient::UnitClient(Transport transport, quint16 stationPort) : m_transport(transport), m_port(stationPort)
{
    if (m_transport == Transport::Udp) {
        m_udp = std::make_unique<QUdpSocket>();
        // Bound to a system-chosen loopback port so the station's answers come back to this
        // socket.
        m_udp->bind(QHostAddress::LocalHost, 0);
        // Big enough for every answer between two waits of a test.
        m_udp->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
        QObject::connect(m_udp.get(), &QUdpSocket::readyRead, [this] { readAll(); });
    } else {
        m_tcp = std::make_unique<QTcpSocket>();
        QObject::connect(m_tcp.get(), &QTcpSocket::readyRead, [this] { readAll(); });
    }
}

bool UnitClient::connectToStation(int deadlineMs)
{
    if (m_transport == Transport::Udp)
        return true;
    // The connection is made asynchronously; the wait ends when it is either connected or back to
    // unconnected, for example when it is refused.
    m_tcp->connectToHost(QHostAddress::LocalHost, m_port);
    // A refused connection ends the wait early and gives false, just like a timeout.
    return waitUntil([this] { return m_tcp->state() == QAbstractSocket::ConnectedState ||
                                     m_tcp->state() == QAbstractSocket::UnconnectedState; },
                     deadlineMs) &&
           m_tcp->state() == QAbstractSocket::ConnectedState;
}

bool UnitClient::send(const QByteArray &bytes)
{
    if (m_transport == Transport::Udp)
        return m_udp->writeDatagram(bytes, QHostAddress::LocalHost, m_port) == bytes.size();
    // Before the connection is up nothing is queued and the result is false.
    if (m_tcp->state() != QAbstractSocket::ConnectedState)
        return false;
    return m_tcp->write(bytes) == bytes.size();
}

void UnitClient::readAll()
{
    if (m_udp) {
        // Each datagram is kept whole; with 4100 of them waiting, the oldest 4 are dropped.
        while (m_udp->hasPendingDatagrams())
            m_datagrams.append(m_udp->receiveDatagram().data());
        if (m_datagrams.size() > KeptDatagrams)
            m_datagrams.remove(0, m_datagrams.size() - KeptDatagrams);
    } else {
        m_stream += m_tcp->readAll();
        if (m_stream.size() > KeptStreamBytes)
            m_stream.remove(0, m_stream.size() - KeptStreamBytes);
    }
}

bool UnitClient::consume(const QByteArray &expected)
{
    if (m_udp) {
        // Only a datagram equal to `expected` in every byte matches; the first one is removed and
        // the rest keep their order.
        const qsizetype at = m_datagrams.indexOf(expected);
        if (at < 0)
            return false;
        m_datagrams.remove(at);
        return true;
    }
    const qsizetype at = m_stream.indexOf(expected);
    if (at < 0)
        return false;
    // Everything up to and including the match goes: stream "XYabc" with expected "ab" leaves "c",
    // so earlier bytes cannot match a later wait.
    m_stream.remove(0, at + expected.size());
    return true;
}

bool UnitClient::awaitBytes(const QByteArray &expected, int deadlineMs)
{
    // Each poll reads whatever is pending before it looks, so data that arrived without an event
    // being handled is still seen.
    return waitUntil([&] { readAll(); return consume(expected); }, deadlineMs);
}

} // namespace rm::test
