#include "store/wal_checkpointer.h"

#include <QFile>

#include <algorithm>

#include <sys/syscall.h>
#include <unistd.h>

#include <sqlite3.h>

namespace rm {

namespace {

constexpr int RestartAttempts = 5;
constexpr std::chrono::milliseconds RestartAttemptGap(2);
// Before a restart: passive copies until no more than this many pages are left to copy, or this
// many copies.
constexpr int CatchUpFrames = 64;
constexpr int CatchUpPasses = 4;

// The disk serves this thread's reads and writes only when the station's own (a commit's log and
// its sync) are not waiting: a pass writes hundreds of pages and syncs them, and a commit's sync
// queued behind them would wait for all of them. The block layer still serves a request that has
// waited long, so the passes go on under a constant load. Where the kernel or the disk's
// scheduler has no such classes this changes nothing.
void lowerOwnDiskPriority()
{
    constexpr int WhoThread = 1;   // IOPRIO_WHO_PROCESS: with 0, the calling thread
    constexpr int IdleClass = 3;   // IOPRIO_CLASS_IDLE
    constexpr int ClassShift = 13; // IOPRIO_CLASS_SHIFT
    (void)syscall(SYS_ioprio_set, WhoThread, 0, IdleClass << ClassShift);
}

} // namespace

WalCheckpointer::WalCheckpointer(QString path, std::chrono::milliseconds interval, int wakeAtPages,
                                 std::chrono::milliseconds shortestGap, int restartAtPages)
    : m_path(std::move(path)), m_interval(interval), m_wakeAtPages(wakeAtPages), m_shortestGap(shortestGap),
      m_restartAtPages(restartAtPages),
      m_thread([this](std::stop_token stop) { run(stop); })
{
}

void WalCheckpointer::logGrew(int pages)
{
    if (pages < m_wakeAtPages || m_wakeAsked.exchange(true))
        return;
    const std::lock_guard lock(m_mutex);
    m_wake.notify_all();
}

WalCheckpointer::~WalCheckpointer()
{
    m_thread.request_stop();
    m_wake.notify_all();
    // jthread joins when destroyed, before the members it uses go.
}

int WalCheckpointer::completedCheckpoints() const
{
    const std::lock_guard lock(m_mutex);
    return m_completed;
}

std::vector<CheckpointPass> WalCheckpointer::recentPasses() const
{
    const std::lock_guard lock(m_mutex);
    return {m_passes.begin(), m_passes.end()};
}

void WalCheckpointer::run(std::stop_token stop)
{
    lowerOwnDiskPriority();
    // The engine's own interface, not a Qt SQL connection: this thread is not a Qt thread, and a
    // driver object made here would outlive nothing but still belong to it.
    // Read-write, never create: a missing file stops the thread quietly.
    sqlite3 *connection = nullptr;
    const QByteArray path = QFile::encodeName(m_path);
    if (sqlite3_open_v2(path.constData(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(connection);
        return;
    }
    // No busy wait: a checkpoint that finds the database busy is simply tried again later.
    // Its own syncs are those of the station's connection: full, so a copied page is on disk
    // before the log that held it is reused.
    (void)sqlite3_exec(connection, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    bool last = false;
    auto lastPass = std::chrono::steady_clock::now();
    while (!last) {
        {
            std::unique_lock lock(m_mutex);
            // A wake asked for right after a pass waits for the shortest gap (no early wake
            // counts in it), then for the rest of the interval or the next wake.
            m_wake.wait_until(lock, stop, lastPass + std::min(m_shortestGap, m_interval), [] { return false; });
            m_wake.wait_until(lock, stop, lastPass + m_interval, [this] { return m_wakeAsked.load(); });
        }
        last = stop.stop_requested();
        m_wakeAsked = false;
        CheckpointPass pass;
        pass.start = std::chrono::steady_clock::now();
        lastPass = pass.start;
        int logFrames = 0;
        int copiedFrames = 0;
        int status = sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
        // The log starts again from its beginning only at a commit that finds all of it copied.
        // While commits follow one another closely, one lands during every passive copy and the
        // log only grows, until the connection's fallback copies all of it inside a commit. So
        // once it is long, a restarting checkpoint follows: it takes the writer's lock if no
        // commit is under way (it never waits: else it is tried at the next pass), copies the
        // little committed since the passive copy, and the next commit starts the log again.
        // A commit meanwhile waits for it (its busy wait), for far less than the fallback's copy.
        // A commit under way is waited out by a few tries a little apart, on this thread.
        if (status == SQLITE_OK && logFrames >= m_restartAtPages) {
            pass.restartTried = true;
            // The restart copies what is left while it holds the writer's lock: a few more
            // passive copies first take what was committed during the one before, each less
            // than the last, so the lock is held for a few pages and the database's sync.
            for (int catchUp = 0; catchUp < CatchUpPasses && status == SQLITE_OK &&
                                  logFrames - copiedFrames > CatchUpFrames && !stop.stop_requested();
                 ++catchUp) {
                status = sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                                   &copiedFrames);
            }
            const bool restartable = status == SQLITE_OK;
            for (int attempt = 0; restartable && attempt < RestartAttempts && !stop.stop_requested();
                 ++attempt) {
                if (attempt > 0)
                    std::this_thread::sleep_for(RestartAttemptGap);
                status = sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_RESTART, &logFrames,
                                                   &copiedFrames);
                if (status != SQLITE_BUSY)
                    break;
            }
            pass.restarted = status == SQLITE_OK;
        }
        // A busy database is a pass that copied what it could, as the pragma reports it.
        const bool done = status == SQLITE_OK || status == SQLITE_BUSY;
        if (done) {
            pass.logFrames = logFrames;
            pass.copiedFrames = copiedFrames;
        }
        pass.end = std::chrono::steady_clock::now();
        const std::lock_guard lock(m_mutex);
        if (done)
            ++m_completed;
        m_passes.push_back(pass);
        if (m_passes.size() > MaxKeptPasses)
            m_passes.pop_front();
    }
    sqlite3_close(connection);
}

} // namespace rm
