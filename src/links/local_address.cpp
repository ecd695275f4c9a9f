/*
 * Picks the first non-loopback IPv4 address in the order the platform lists its interface
 * addresses, or an empty string.
 */
#include "links/local_address.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace rm {

QString LocalIpAddress()
{
    const auto addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return {};
}

} // namespace rm
