#pragma once
// Slow maintenance work (copying and checking database files) on a thread of its own, so that
// the window and the links go on being served meanwhile.
//
// The work is a function run once on the job's thread. It may read the cancel flag and report
// its progress; both are safe from that thread. progressChanged() and finished() are delivered
// on the thread that owns the job (the GUI thread). The work's results are handed back through
// whatever the function captured: they may be read once finished() has arrived.
//
// Ownership: the job owns its thread. Destroying a running job asks it to cancel and waits for
// the work to return.

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace rm {

class BackgroundJob : public QObject {
    Q_OBJECT
public:
    explicit BackgroundJob(QObject *parent = nullptr);
    ~BackgroundJob() override;

    // Runs `work` on a new thread. Call once.
    void start(std::function<void(BackgroundJob &job)> work);

    bool isRunning() const { return m_running; }

    // Asked from the GUI thread; the work reads it between its steps.
    void requestCancel() { m_cancel.store(true); }
    bool cancelRequested() const { return m_cancel.load(); }
    const std::atomic<bool> &cancelFlag() const { return m_cancel; }

    // From the work's thread: `done` out of `total`. Only a change of the whole per mille is
    // passed on, so a fast copy does not flood the GUI thread with events.
    void reportProgress(qint64 done, qint64 total);

Q_SIGNALS:
    void progressChanged(int perMille);
    // The work has returned (on the job's owning thread).
    void finished();

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_lastPerMille{-1};
    bool m_running = false;
};

} // namespace rm
