#pragma once
// The kind of command whose answer the station awaits. The engine keeps it; the handlers read it
// (a report is answered only while none is pending) and reset it at the end of an answer.

#include <cstdint>

namespace rm {

enum class PendingCommand : std::uint8_t {
    None = 0,
    Query = 2,
    Set = 3,
    RemoteInit = 4,        // initialise remote unit
    ConnectQuery = 255,    // connect-time query: its frames are handled without log lines
};

} // namespace rm
