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
// At a high rate of commits the log grows by thousands of pages between two passes, and one pass
// then copies (and syncs) all of them at once. The station's connection therefore tells the
// checkpointer the log's length after each commit (logGrew); once it reaches `wakeAtPages` the next
// pass starts early, but never sooner than `shortestGap` after the last one: at high rates the
// passes come more often and each copies less. A log of `restartAtPages` or more is made to start
// again (see run()).
//
// Thread: construct and destroy on any one thread; the work runs on the checkpointer's thread,
// with a connection of the engine's own interface that lives and dies there.

#include "store/checkpoint_pass.h"

#include <QString>

#include <atomic>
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
    explicit WalCheckpointer(QString path, std::chrono::milliseconds interval = std::chrono::milliseconds(500),
                             int wakeAtPages = 1000,
                             std::chrono::milliseconds shortestGap = std::chrono::milliseconds(100),
                             int restartAtPages = 4096);
    // Stops the thread and waits for it.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // The log holds `pages` pages after a commit (any thread; cheap when below the mark or when
    // a wake is pending already).
    void logGrew(int pages);

    // Checkpoints done so far (for tests and benchmarks).
    int completedCheckpoints() const;

    // The most recent passes, oldest first (at most MaxKeptPasses).
    std::vector<CheckpointPass> recentPasses() const;
    static constexpr std::size_t MaxKeptPasses = 4096;

private:
    void run(std::stop_token stop);

    const QString m_path;
    const std::chrono::milliseconds m_interval;
    const int m_wakeAtPages;
    const std::chrono::milliseconds m_shortestGap;
    const int m_restartAtPages;
    std::atomic<bool> m_wakeAsked{false};
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    int m_completed = 0;
    std::deque<CheckpointPass> m_passes;
    std::jthread m_thread; // last: starts once everything above is ready
};

} // namespace rm
