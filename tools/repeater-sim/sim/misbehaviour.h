#pragma once
// What a simulated unit does wrong on request, to exercise the station's failure paths.

#include <cstdint>
#include <optional>

namespace rm::sim {

// Faults in what a unit writes (frame content). Owned by value by each unit.
struct FrameFaults {
    bool badCrc = false;                         // every frame carries an inverted CRC
    bool silent = false;                         // commands are read but never answered
    std::optional<std::uint8_t> errorFlag;       // answers carry this response flag
};

// Faults in how bytes reach the medium. Owned by value by each byte channel.
struct Pacing {
    int splitBytes = 0;     // > 0: cut every write into pieces of this many bytes
    int splitGapMs = 50;    // pause between two pieces (so that they arrive as separate reads)
    int slowBytesMs = 0;    // > 0: one byte at a time, this many milliseconds apart
};

// How a unit repeats a report the station does not answer.
struct ResendPolicy {
    int timeoutMs = 5000;   // wait for the auto-response before sending again
    int tries = 3;          // transmissions in all (first one included), 1..10
};

} // namespace rm::sim
