#include "store/wal_checkpointer.h"

#include "store/file_connection.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace rm {

WalCheckpointer::WalCheckpointer(QString path, std::chrono::milliseconds interval)
    : m_path(std::move(path)), m_interval(interval), m_thread([this](std::stop_token stop) { run(stop); })
{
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
    QString name;
    {
        // No busy wait: a checkpoint that finds the database busy is simply tried again later.
        QSqlDatabase connection = addFileConnection(QStringLiteral("checkpoint"), m_path, 0);
        name = connection.connectionName();
        if (connection.open()) {
            QSqlQuery checkpoint(connection);
            // Its own syncs are those of the station's connection: full, so a copied page is on
            // disk before the log that held it is reused.
            (void)checkpoint.exec(QStringLiteral("PRAGMA synchronous=FULL"));
            bool last = false;
            while (!last) {
                {
                    std::unique_lock lock(m_mutex);
                    m_wake.wait_for(lock, stop, m_interval, [] { return false; });
                }
                last = stop.stop_requested();
                CheckpointPass pass;
                pass.start = std::chrono::steady_clock::now();
                const bool done = checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
                // One row: whether it was blocked, frames in the log, frames copied.
                if (done && checkpoint.next()) {
                    pass.logFrames = checkpoint.value(1).toInt();
                    pass.copiedFrames = checkpoint.value(2).toInt();
                }
                checkpoint.finish();
                pass.end = std::chrono::steady_clock::now();
                const std::lock_guard lock(m_mutex);
                if (done)
                    ++m_completed;
                m_passes.push_back(pass);
                if (m_passes.size() > MaxKeptPasses)
                    m_passes.pop_front();
            }
        }
        connection.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace rm
