/*
 * Reads waiting UDP datagrams without blocking, many per recvmmsg call, into buffers the object
 * keeps between calls. read() fills slots 0..got-1 of the byte, sender and port vectors. The
 * accessors then expose those slots until the next read overwrites them. Slots at or beyond got
 * still hold data from earlier reads.
 */
#include "links/waiting_datagrams.h"

#include <array>
#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace rm {

int WaitingDatagrams::read(qintptr descriptor, int most)
{
    // A negative count is clamped to 0, which returns at once without a system call.
    most = qBound(0, most, MostPerRead);
    if (most == 0)
        return 0;
    std::array<mmsghdr, MostPerRead> headers{};
    std::array<iovec, MostPerRead> vectors{};
    std::array<sockaddr_in, MostPerRead> senders{};
    // The vectors only grow, so slots are reused from read to read.
    if (m_bytes.size() < std::size_t(most)) {
        m_bytes.resize(std::size_t(most));
        m_senders.resize(std::size_t(most));
        m_ports.resize(std::size_t(most));
    }
    for (int i = 0; i < most; ++i) {
        QByteArray &buffer = m_bytes[std::size_t(i)];
        // A buffer still shared with a receiver is left to it: resize() gives this one its own.
        buffer.resize(m_maxBytes + 1);
        // The iovec must be taken after resize(), which may move the buffer's data to a new block.
        vectors[std::size_t(i)] = iovec{buffer.data(), std::size_t(buffer.size())};
        msghdr &header = headers[std::size_t(i)].msg_hdr;
        header.msg_name = &senders[std::size_t(i)];
        header.msg_namelen = sizeof(sockaddr_in);
        header.msg_iov = &vectors[std::size_t(i)];
        header.msg_iovlen = 1;
    }
    int got = 0;
    do {
        // MSG_DONTWAIT makes the call return at once when nothing waits; an interrupted call is
        // retried.
        got = recvmmsg(int(descriptor), headers.data(), unsigned(most), MSG_DONTWAIT, nullptr);
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return 0;
    for (int i = 0; i < got; ++i) {
        m_bytes[std::size_t(i)].resize(qsizetype(headers[std::size_t(i)].msg_len));
        const sockaddr_in &sender = senders[std::size_t(i)];
        // A sender that is not IPv4, or a short address, is recorded as address 0 and port 0.
        const bool isV4 = headers[std::size_t(i)].msg_hdr.msg_namelen >= sizeof(sockaddr_in) &&
                          sender.sin_family == AF_INET;
        m_senders[std::size_t(i)] = isV4 ? ntohl(sender.sin_addr.s_addr) : 0;
        m_ports[std::size_t(i)] = isV4 ? ntohs(sender.sin_port) : 0;
    }
    return got;
}

} // namespace rm
