/*
 * Finds a port that is free for both TCP and UDP on every IPv4 address, trying up to 50 ports that
 * the system hands out.
 */
#include "free_port.h"

#include <QTcpServer>
#include <QUdpSocket>

namespace rm::test {

quint16 freePort()
{
    // Each try asks the system for a TCP port by listening on port 0, then checks that a UDP
    // socket can take the same number without sharing it. Both sockets are locals, so the port is
    // released when the function returns or the loop goes round again. After 50 failed tries the
    // result is 0.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer tcp;
        if (!tcp.listen(QHostAddress::AnyIPv4, 0))
            continue;
        const quint16 port = tcp.serverPort();
        QUdpSocket udp;
        if (udp.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress))
            return port;
    }
    return 0;
}

} // namespace rm::test
