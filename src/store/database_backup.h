#pragma once
// A backup of the station's database while the station goes on storing reports.
//
// A plain copy of the file would catch it between two writes, and the write-ahead log would be
// left out. The copy is instead made by SQLite's online backup from a connection of its own
// that holds one read transaction from the first page to the last: every page comes from the
// same snapshot, and the reports stored meanwhile (by other connections) neither restart the
// copy nor enter it. The copy is written to `target` + ".part", synced and only then renamed
// over `target`, so a failed or cancelled backup never harms an older backup of that name.
//
// The copy paces itself: after every step of about a megabyte it pauses as long as the step took
// and starts the write-back of what it wrote, so the station's own syncs (one before each answer)
// never queue behind the whole file at once.
//
// Emptying the report log after a backup removes only the rows the copy holds (those up to its
// largest ReportId), 250 per transaction with a pause after each (twice its time, at least
// 25 ms): reports stored during the copy stay, and the station's writer, which waits for the lock
// in growing sleeps, always finds it free again before it gives up. When the station keeps the
// database busy itself, a transaction of the deletion waits and is tried again (about a minute in
// all) before the deletion fails.
//
// Thread: any thread (a worker); each call opens its own connections and closes them.

#include "store/db_result.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace rm {

// Called now and then with the part done so far, `done` out of `total` (same unit; total > 0).
using BackupProgress = std::function<void(qint64 done, qint64 total)>;

inline constexpr char BackupPartSuffix[] = ".part";
// Rows of the report log deleted per transaction after a backup (see above).
inline constexpr qint64 ReportsDeletedPerTransaction = 250;

struct BackupCopy
{
    bool ok = false;
    bool cancelled = false;   // stopped by the cancel flag; nothing of it is left
    QString error;            // why it failed, fit to be shown; empty when ok or cancelled
    qint64 largestReportId = 0; // largest AutoReportLog.ReportId in the copy (0: no rows)
};

// Copies the database at `databasePath` to `target` as above. `cancel` is read between steps;
// when it is set the part file is removed and the result is `cancelled`.
BackupCopy backUpDatabase(const QString &databasePath, const QString &target,
                          const std::atomic<bool> &cancel, const BackupProgress &progress = {});

// Deletes the AutoReportLog rows with ReportId <= `largestReportId` from the database at
// `databasePath`, `rowsPerTransaction` ids at a time. Gives the number of rows deleted, or the
// first error (the transactions before it stay committed).
DbResult<qint64> deleteReportsUpTo(const QString &databasePath, qint64 largestReportId,
                                   const BackupProgress &progress = {},
                                   qint64 rowsPerTransaction = ReportsDeletedPerTransaction);

} // namespace rm
