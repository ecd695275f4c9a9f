#pragma once
// Copies a database's write-ahead log back into the database file from a thread of its own.
//
// SQLite does that copy (a checkpoint) itself, inside the commit that makes the log long enough;
// that commit then also writes and syncs the database file, and the unit whose report it stores
// waits for all of it. The station's connection therefore checkpoints only as a last resort (a
// far longer log, see database.cpp) and this checkpointer keeps the log short from another
// connection. A passive checkpoint never waits for the station's writer and never makes it wait;
// the log starts again from its beginning at the next commit after a complete checkpoint, so
// the file is overwritten in place rather than grown.
//
// Thread: construct and destroy on any one thread; the work runs on the checkpointer's thread,
// with a Qt SQL connection that lives and dies there.

#include "store/checkpoint_pass.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace rm {

class WalCheckpointer
{
public:
    // Checkpoints the database at `path` (which must exist and be in WAL mode) every
    // `interval`, and once more when stopped.
    explicit WalCheckpointer(QString path, std::chrono::milliseconds interval = std::chrono::milliseconds(500));
    // Stops the thread and waits for it.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Checkpoints done so far (for tests and benchmarks).
    int completedCheckpoints() const;

    // The most recent passes, oldest first (at most MaxKeptPasses).
    std::vector<CheckpointPass> recentPasses() const;
    static constexpr std::size_t MaxKeptPasses = 4096;

private:
    void run(std::stop_token stop);

    const QString m_path;
    const std::chrono::milliseconds m_interval;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    int m_completed = 0;
    std::deque<CheckpointPass> m_passes;
    std::jthread m_thread; // last: starts once everything above is ready
};

} // namespace rm
