#pragma once
// The datagrams waiting in a UDP socket, read many to one system call.
//
// A flood brings a hundred reports between two passes of the event loop; reading them one
// system call each (and asking before each whether another waits) costs the station more than
// storing some of them. This reads up to a batch at once, without waiting, into buffers kept
// from batch to batch.
//
// Linux only (recvmmsg); IPv4 senders (the server is bound to IPv4 addresses).

#include <QByteArray>
#include <QtGlobal>

#include <vector>

namespace rm {

class WaitingDatagrams
{
public:
    // Datagrams longer than `maxBytes` are read as maxBytes + 1 bytes, so they show as too long.
    explicit WaitingDatagrams(qsizetype maxBytes) : m_maxBytes(maxBytes) {}

    // One read takes at most this many.
    static constexpr int MostPerRead = 64;

    // Reads up to `most` (at most MostPerRead) datagrams waiting in the socket `descriptor`. The
    // number read: 0 when none waits, or on an error (the socket's own notification reports what
    // follows).
    int read(qintptr descriptor, int most);

    // The i-th datagram of the last read. Its bytes may be kept (shared) by whoever takes them:
    // the next read then writes into a buffer of its own.
    const QByteArray &bytes(int i) const { return m_bytes[std::size_t(i)]; }
    quint32 senderIPv4(int i) const { return m_senders[std::size_t(i)]; }
    quint16 senderPort(int i) const { return m_ports[std::size_t(i)]; }

private:
    qsizetype m_maxBytes;
    std::vector<QByteArray> m_bytes;
    std::vector<quint32> m_senders;
    std::vector<quint16> m_ports;
};

} // namespace rm
