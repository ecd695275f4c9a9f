#pragma once
// Restoring the station's database from a backup while the station runs.
//
// Two steps. The slow one, on a worker: the backup is copied beside the database as
// DataB_Monitor.db.restore and checked there (a database of ours in this schema version, whole
// by the engine's integrity check, brought up to date by the same opening the station uses);
// the current database is not touched. The quick one, on the database's own thread, in one go:
// the connection is closed (no write-ahead log may remain), the current file is kept in the
// backup folder as before-restore-<yyyyMMdd-HHmmss>.bak, the checked copy is renamed into its
// place and the same Database object reopens it. If the reopening fails, the old file returns.
//
// The caller closes every other connection to the database (the pages' readers) before the swap
// and reopens them after it, whatever its outcome.

#include <QDateTime>
#include <QString>

#include <optional>

namespace rm {

class Database;

// DataB_Monitor.db.restore beside the database.
QString restoreCopyPath(const QString &databasePath);

// Worker step: copies `backupPath` to `restorePath` (with the permissions of `databasePath`) and
// checks the copy. std::nullopt when the copy is ready for the swap; otherwise the reason, fit
// to be shown, and no copy is left.
std::optional<QString> prepareRestoreCopy(const QString &backupPath, const QString &restorePath,
                                          const QString &databasePath);

struct RestoreSwap
{
    std::optional<QString> error; // why the database was not replaced; it is then open as before
    QString previousCopy;         // where the replaced file was kept (on success)
};

// Swap step, on the thread of `database`, as described above; `now` names the kept file.
RestoreSwap swapInRestoredCopy(Database &database, const QString &restorePath,
                               const QString &backupFolder, const QDateTime &now);

} // namespace rm
