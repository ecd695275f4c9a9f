#pragma once
// How the station's connection waits for a lock another connection holds.
//
// The engine's own timed wait sleeps 1, 2, 5, 10, 15, 20, 25 ... ms between its tries: a commit
// that finds the checkpointer holding the writer's lock for 3 ms wakes up after 8 ms or later,
// and the answers of its reports wait with it. This wait tries again every quarter of a
// millisecond, up to the same overall time-out, so a commit goes on as soon as the lock is free.

#include <chrono>

struct sqlite3;

namespace rm {

class ShortStepBusyWait
{
public:
    explicit ShortStepBusyWait(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

    // Replaces the connection's wait (any busy time-out set before) with this one. The object
    // must outlive the connection's use of it.
    void install(sqlite3 *handle);

    static constexpr std::chrono::microseconds Step{250};

private:
    static int onBusy(void *self, int tries);

    std::chrono::milliseconds m_timeout;
    std::chrono::steady_clock::time_point m_firstTry;
};

} // namespace rm
