/*
 * Replaces SQLite's busy wait with one that sleeps a fixed step per try until a wait's first try
 * is the time-out old.
 */
#include "store/busy_wait.h"

#include <sqlite3.h>

#include <thread>

namespace rm {

void ShortStepBusyWait::install(sqlite3 *handle)
{
    sqlite3_busy_handler(handle, &ShortStepBusyWait::onBusy, this);
}

int ShortStepBusyWait::onBusy(void *self, int tries)
{
    auto *wait = static_cast<ShortStepBusyWait *>(self);
    const auto now = std::chrono::steady_clock::now();
    // The engine counts the tries of one wait from 0.
    if (tries == 0)
        wait->m_firstTry = now;
    else if (now - wait->m_firstTry >= wait->m_timeout)
        return 0;
    std::this_thread::sleep_for(Step);
    // A nonzero return has the engine try the lock again.
    return 1;
}

} // namespace rm
