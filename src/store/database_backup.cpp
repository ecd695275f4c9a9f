#include "store/database_backup.h"

#include "store/database.h"
#include "store/durable_file.h"
#include "store/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace rm {

namespace {

// Pages copied per step: about a megabyte with the usual 4 KiB pages. Between two steps the
// cancel flag is read and the progress told.
constexpr int PagesPerStep = 256;
// The station syncs its log before it answers a report; a copy that takes the whole disk makes
// those syncs wait behind it. So after every step the copy pauses as long as the step took (it
// uses at most half the disk's time), and the pages written so far are handed to the disk at
// once, in the background: the final sync then finds little left to write, instead of the whole
// file in one burst.
constexpr double PauseShareOfStep = 1.0;
// Rows deleted per transaction, and the pause after each: the station's writer waits for the
// lock in growing sleeps (up to 100 ms each), so it must find the lock free for longer than one
// of them, or a long deletion starves it.
constexpr int DeletionPauseMinMs = 25;
constexpr double DeletionPausePerTransaction = 2.0;
// Each attempt waits up to the connection's busy time-out (5 s) for the lock.
constexpr int BusyAttempts = 12;

bool isBusy(const DbError &error)
{
    // SQLITE_BUSY (5) and SQLITE_LOCKED (6), with or without their extended codes.
    const int code = error.nativeCode.toInt();
    return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED
           || error.text.contains(QLatin1StringView("database is locked"));
}
// A step that meets a lock (another connection checkpointing, say) waits this long in all
// before the backup gives up.
constexpr int BusyTimeoutMs = 5000;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// One raw SQLite connection, closed when the scope ends. The online backup needs the engine's
// own handles; Qt SQL does not offer them.
class RawConnection
{
public:
    RawConnection() = default;
    ~RawConnection() { sqlite3_close_v2(m_handle); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    // The engine's reason on failure.
    std::optional<QString> open(const QString &path)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            return m_handle ? error() : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_busy_timeout(m_handle, BusyTimeoutMs);
        return std::nullopt;
    }

    std::optional<QString> exec(const char *sql)
    {
        if (sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            return error();
        return std::nullopt;
    }

    // The first column of the first row of `sql`, as an integer (0 for NULL or no row).
    DbResult<qint64> integer(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_handle, sql, -1, &statement, nullptr) != SQLITE_OK)
            return DbError{QString::fromUtf8(sql), error(), {}};
        const int rc = sqlite3_step(statement);
        const qint64 value = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
        sqlite3_finalize(statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return DbError{QString::fromUtf8(sql), error(), {}};
        return value;
    }

    // Closes now; the engine's reason when it could not (the handle is then released anyway).
    std::optional<QString> close()
    {
        std::optional<QString> failure;
        if (sqlite3_close(m_handle) != SQLITE_OK) {
            failure = error();
            sqlite3_close_v2(m_handle);
        }
        m_handle = nullptr;
        return failure;
    }

    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_handle)); }
    sqlite3 *handle() const { return m_handle; }

private:
    sqlite3 *m_handle = nullptr;
};

// Runs the online backup from `source` (inside its read transaction) into `destination`.
std::optional<QString> copyPages(RawConnection &source, RawConnection &destination,
                                 const QString &destinationPath, const std::atomic<bool> &cancel,
                                 const BackupProgress &progress, bool &cancelled)
{
    sqlite3_backup *backup = sqlite3_backup_init(destination.handle(), "main", source.handle(), "main");
    if (!backup)
        return destination.error();
    // A second descriptor of the destination, only to start the write-back of what the steps
    // wrote (the page cache is the file's, whichever descriptor asks).
    const int writeBack = ::open(QFile::encodeName(destinationPath).constData(), O_RDONLY | O_CLOEXEC);
    int rc = SQLITE_OK;
    QElapsedTimer stepClock;
    while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (cancel.load()) {
            cancelled = true;
            break;
        }
        stepClock.start();
        rc = sqlite3_backup_step(backup, PagesPerStep);
        if (progress) {
            const qint64 total = sqlite3_backup_pagecount(backup);
            if (total > 0)
                progress(total - sqlite3_backup_remaining(backup), total);
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            sqlite3_sleep(10);
        } else if (rc == SQLITE_OK) {
            if (writeBack >= 0)
                (void)::sync_file_range(writeBack, 0, 0, SYNC_FILE_RANGE_WRITE);
            std::this_thread::sleep_for(std::chrono::nanoseconds(qint64(double(stepClock.nsecsElapsed()) * PauseShareOfStep)));
        }
    }
    if (writeBack >= 0)
        ::close(writeBack);
    sqlite3_backup_finish(backup);
    if (cancelled || rc == SQLITE_DONE)
        return std::nullopt;
    // The step's code names the cause; the destination's message may be a plain "not an error".
    const QString destinationError = destination.error();
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errstr(rc)), destinationError);
}

// Everything of the copy but the removal of a failed part: the caller removes it.
BackupCopy copyToPart(const QString &databasePath, const QString &part, const std::atomic<bool> &cancel,
                      const BackupProgress &progress)
{
    BackupCopy result;
    auto fail = [&](const QString &reason) {
        result.error = reason;
        return result;
    };

    if (!QFileInfo(databasePath).isFile())
        return fail(QStringLiteral("the database file %1 does not exist.").arg(shown(databasePath)));

    RawConnection source;
    if (const auto error = source.open(databasePath))
        return fail(QStringLiteral("the database %1 cannot be opened: %2").arg(shown(databasePath), *error));

    if (const auto error = createLike(databasePath, part))
        return fail(QStringLiteral("the file %1 cannot be created: %2").arg(shown(part), *error));
    RawConnection destination;
    if (const auto error = destination.open(part))
        return fail(QStringLiteral("the file %1 cannot be opened: %2").arg(shown(part), *error));

    // One snapshot for the whole copy: the read transaction begins with the first read, here, and
    // the largest ReportId comes from the very snapshot the pages are copied from.
    if (const auto error = source.exec("BEGIN"))
        return fail(*error);
    const auto largest = source.integer("SELECT coalesce(max(ReportId), 0) FROM AutoReportLog");
    if (!largest) {
        (void)source.exec("ROLLBACK");
        return fail(largest.error().text);
    }
    bool cancelled = false;
    const auto copyError = copyPages(source, destination, part, cancel, progress, cancelled);
    (void)source.exec("ROLLBACK");
    if (copyError)
        return fail(QStringLiteral("the copy to %1 failed: %2").arg(shown(part), *copyError));
    if (cancelled) {
        result.cancelled = true;
        return result;
    }
    if (const auto error = destination.close())
        return fail(QStringLiteral("the file %1 cannot be closed: %2").arg(shown(part), *error));

    result.ok = true;
    result.largestReportId = *largest;
    return result;
}

} // namespace

BackupCopy backUpDatabase(const QString &databasePath, const QString &target, const std::atomic<bool> &cancel,
                          const BackupProgress &progress)
{
    const QString part = target + QLatin1StringView(BackupPartSuffix);
    auto removePart = [&] {
        QFile::remove(part);
        QFile::remove(part + QStringLiteral("-journal"));
    };
    // A part left by an interrupted backup is not ours to keep.
    removePart();

    BackupCopy result = copyToPart(databasePath, part, cancel, progress);
    if (result.ok) {
        if (const auto error = syncFile(part)) {
            result = {};
            result.error = QStringLiteral("the file %1 cannot be written to the disk: %2").arg(shown(part), *error);
        } else if (const auto renameError = replaceByRename(part, target)) {
            result = {};
            result.error = QStringLiteral("%1 cannot be replaced: %2").arg(shown(target), *renameError);
        } else {
            (void)syncFolder(QFileInfo(target).absolutePath());
            return result;
        }
    }
    removePart();
    return result;
}

DbResult<qint64> deleteReportsUpTo(const QString &databasePath, qint64 largestReportId,
                                   const BackupProgress &progress, qint64 rowsPerTransaction)
{
    auto opened = Database::open(databasePath);
    if (!opened)
        return opened.error();
    Database &database = **opened;

    const auto first = database.exec(QStringLiteral("select min(ReportId) from AutoReportLog"));
    if (!first)
        return first.error();
    const QVariant lowest = first->isEmpty() ? QVariant() : first->at(0).value(0);
    if (lowest.isNull() || lowest.toLongLong() > largestReportId)
        return qint64(0);

    const qint64 from = lowest.toLongLong();
    qint64 deleted = 0;
    QElapsedTimer clock;
    for (qint64 low = from; low <= largestReportId; low += rowsPerTransaction) {
        if (low != from) {
            const qint64 pauseMs =
                std::max<qint64>(DeletionPauseMinMs, qint64(double(clock.elapsed()) * DeletionPausePerTransaction));
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        clock.start();
        const qint64 high = std::min(largestReportId, low + rowsPerTransaction - 1);
        // One transaction of the deletion; the error when it failed (nothing of it is kept).
        auto deleteRange = [&]() -> DbResult<qint64> {
            Transaction transaction(database);
            if (!transaction.isActive())
                return *transaction.beginError();
            auto removed = database.exec(QStringLiteral("delete from AutoReportLog where ReportId between ? and ?"),
                                         {low, high});
            if (!removed)
                return removed.error();
            if (auto error = transaction.commit())
                return *error;
            return removed->rowsAffected;
        };
        auto removed = deleteRange();
        // The station's writer comes first: while it keeps the database busy (a flood of reports)
        // the deletion waits and tries again rather than failing the backup.
        for (int attempt = 1; !removed && isBusy(removed.error()) && attempt < BusyAttempts; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(DeletionPauseMinMs));
            removed = deleteRange();
        }
        if (!removed)
            return removed.error();
        deleted += *removed;
        if (progress)
            progress(high - from + 1, largestReportId - from + 1);
    }
    return deleted;
}

} // namespace rm
