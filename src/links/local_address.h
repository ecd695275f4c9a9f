#pragma once
// The computer's local address as the link configuration shows it ("Host IP Address:"). The
// server itself always listens on all local addresses, whatever this shows.

#include <QString>

namespace rm {

// The first IPv4 address, not a loopback one, that the platform reports for its network
// interfaces, in dotted form; empty when the computer has none.
QString LocalIpAddress();

} // namespace rm
