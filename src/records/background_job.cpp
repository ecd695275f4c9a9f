#include "records/background_job.h"

#include <algorithm>

namespace rm {

BackgroundJob::BackgroundJob(QObject *parent)
    : QObject(parent)
{
}

BackgroundJob::~BackgroundJob()
{
    if (m_thread) {
        requestCancel();
        m_thread->wait();
    }
}

void BackgroundJob::start(std::function<void(BackgroundJob &job)> work)
{
    Q_ASSERT(!m_thread);
    m_running = true;
    m_thread.reset(QThread::create([this, work = std::move(work)] { work(*this); }));
    // QThread::finished is emitted on the job's thread; the connection to this object (living on
    // the owning thread) is therefore queued, and finished() arrives there after the work.
    connect(m_thread.get(), &QThread::finished, this, [this] {
        m_running = false;
        Q_EMIT finished();
    });
    m_thread->start();
}

void BackgroundJob::reportProgress(qint64 done, qint64 total)
{
    if (total <= 0)
        return;
    const int perMille = int(std::clamp<qint64>(done * 1000 / total, 0, 1000));
    if (m_lastPerMille.exchange(perMille) != perMille)
        Q_EMIT progressChanged(perMille);
}

} // namespace rm
