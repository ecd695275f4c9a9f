#include "store/database_restore.h"

#include "store/database.h"
#include "store/database_file.h"
#include "store/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rm {

namespace {

constexpr qint64 CopyChunkBytes = 1 << 20;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString walOf(const QString &path)
{
    return path + QStringLiteral("-wal");
}

void removeWithCompanions(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1StringView(suffix));
}

// Copies the bytes of `source` into the existing empty file `target`; the reason on failure.
std::optional<QString> copyBytes(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be read: %2").arg(shown(source), in.errorString());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::ExistingOnly))
        return QStringLiteral("%1 cannot be written: %2").arg(shown(target), out.errorString());
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(CopyChunkBytes);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return QStringLiteral("%1 cannot be read: %2").arg(shown(source), in.errorString());
        if (out.write(chunk) != chunk.size())
            return QStringLiteral("%1 cannot be written: %2").arg(shown(target), out.errorString());
    }
    if (!out.flush())
        return QStringLiteral("%1 cannot be written: %2").arg(shown(target), out.errorString());
    return std::nullopt;
}

// Opens the copy as the station opens its database (which also brings it up to date) and runs
// the engine's integrity check over every page; the reason when it is not whole.
std::optional<QString> checkCopy(const QString &restorePath)
{
    auto opened = Database::open(restorePath);
    if (!opened)
        return opened.error().text;
    Database &copy = **opened;
    const auto check = copy.exec(QStringLiteral("PRAGMA integrity_check"));
    if (!check)
        return QStringLiteral("the file is damaged: %1").arg(check.error().text);
    QStringList problems;
    for (const Row &row : check->rows)
        problems.append(row.value(0).toString());
    if (problems != QStringList{QStringLiteral("ok")})
        return QStringLiteral("the file is damaged: %1").arg(problems.mid(0, 3).join(QStringLiteral("; ")));
    if (auto error = copy.close())
        return error->text;
    // Closing the only connection folds the log into the file; a log left behind would be lost
    // by the rename.
    if (QFileInfo::exists(walOf(restorePath)))
        return QStringLiteral("the checked copy %1 still has a write-ahead log.").arg(shown(restorePath));
    return std::nullopt;
}

QString previousCopyPath(const QString &backupFolder, const QDateTime &now)
{
    const QString stem = QStringLiteral("before-restore-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir folder(backupFolder);
    QString path = folder.filePath(stem + QStringLiteral(".bak"));
    // Two restores within one second must not overwrite the first one's safety copy.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1-%2.bak").arg(stem).arg(n));
    return path;
}

} // namespace

QString restoreCopyPath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".restore");
}

std::optional<QString> prepareRestoreCopy(const QString &backupPath, const QString &restorePath,
                                          const QString &databasePath)
{
    removeWithCompanions(restorePath);
    // Refused before anything is copied: a file that is not a database of ours at all.
    if (const auto reason = checkDatabaseFile(backupPath))
        return reason;

    auto failed = [&](const QString &reason) -> std::optional<QString> {
        removeWithCompanions(restorePath);
        return reason;
    };
    if (const auto error = createLike(databasePath, restorePath))
        return failed(QStringLiteral("%1 cannot be created: %2").arg(shown(restorePath), *error));
    if (const auto error = copyBytes(backupPath, restorePath))
        return failed(*error);
    if (const auto reason = checkCopy(restorePath))
        return failed(*reason);
    QFile::remove(restorePath + QStringLiteral("-shm"));
    if (const auto error = syncFile(restorePath))
        return failed(QStringLiteral("%1 cannot be written to the disk: %2").arg(shown(restorePath), *error));
    return std::nullopt;
}

RestoreSwap swapInRestoredCopy(Database &database, const QString &restorePath, const QString &backupFolder,
                               const QDateTime &now)
{
    RestoreSwap result;
    const QString databasePath = QFileInfo(database.path()).absoluteFilePath();

    auto reopenOld = [&](const QString &reason) {
        result.error = reason;
        if (auto error = database.reopen())
            result.error = QStringLiteral("%1; the database could not be opened again: %2").arg(reason, error->text);
        return result;
    };

    if (!QFileInfo(restorePath).isFile()) {
        result.error = QStringLiteral("the checked copy %1 is missing.").arg(shown(restorePath));
        return result;
    }
    if (auto error = database.close()) {
        result.error = error->text;
        return result;
    }
    // The log holds committed writes not yet in the file; it is gone once the last connection
    // closed. Still there: some connection is open, and replacing the file would lose them.
    if (QFileInfo::exists(walOf(databasePath)))
        return reopenOld(QStringLiteral("the database is still open elsewhere (%1 remains).")
                             .arg(shown(walOf(databasePath))));

    if (!QDir().mkpath(backupFolder))
        return reopenOld(QStringLiteral("the folder %1 cannot be created.").arg(shown(backupFolder)));
    const QString previous = previousCopyPath(backupFolder, now);
    if (const auto error = replaceByRename(databasePath, previous))
        return reopenOld(QStringLiteral("%1 cannot be moved to %2: %3").arg(shown(databasePath), shown(previous), *error));
    // A shared-memory index without its log describes nothing; the reopening builds a new one.
    QFile::remove(databasePath + QStringLiteral("-shm"));

    auto putBack = [&](const QString &reason) {
        (void)replaceByRename(previous, databasePath);
        return reopenOld(reason);
    };
    if (const auto error = replaceByRename(restorePath, databasePath))
        return putBack(QStringLiteral("%1 cannot be moved to %2: %3").arg(shown(restorePath), shown(databasePath), *error));
    (void)syncFolder(QFileInfo(databasePath).absolutePath());
    (void)syncFolder(backupFolder);

    if (auto error = database.reopen()) {
        // The restored file stays beside the database for a look; the old one returns.
        (void)database.close();
        QFile::remove(databasePath + QStringLiteral("-shm"));
        QFile::remove(walOf(databasePath));
        (void)replaceByRename(databasePath, restorePath);
        return putBack(QStringLiteral("the restored database cannot be opened: %1").arg(error->text));
    }
    result.previousCopy = previous;
    return result;
}

} // namespace rm
