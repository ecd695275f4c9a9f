#pragma once
// Ports for a station under test: asked of the system by binding a scratch socket to port 0 on
// 127.0.0.1 and all addresses, then released for the station to take.

#include <QtGlobal>

namespace rm::test {

// A port that a UDP socket and a TCP listener could both bind just now (0 when none was found).
quint16 freePort();

} // namespace rm::test
