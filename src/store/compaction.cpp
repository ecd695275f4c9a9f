#include "store/compaction.h"

#include "store/durable_file.h"
#include "store/file_connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace rm {

namespace {

QString warning(const QString &path, const QString &reason)
{
    return QStringLiteral("The database %1 could not be compacted: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

// Copies the database at `source` into the new file `target` with VACUUM INTO on a connection of
// its own, closed again before returning. The engine's error text on failure.
std::optional<QString> vacuumInto(const QString &source, const QString &target)
{
    std::optional<QString> failure;
    QString name;
    {
        // Qt's own default wait on a busy database.
        QSqlDatabase connection = addFileConnection(QStringLiteral("compaction"), source, 5000);
        name = connection.connectionName();
        if (!connection.open()) {
            failure = connection.lastError().text();
        } else {
            QSqlQuery query(connection);
            if (!query.prepare(QStringLiteral("VACUUM INTO ?"))) {
                failure = query.lastError().text();
            } else {
                query.addBindValue(target);
                if (!query.exec())
                    failure = query.lastError().text();
            }
            query.finish();
        }
        connection.close();
    }
    QSqlDatabase::removeDatabase(name);
    return failure;
}

} // namespace

std::optional<QString> compactDatabase(const QString &path)
{
    const QString source = QFileInfo(path).absoluteFilePath();
    const QString target = source + QLatin1Char('1');

    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        QFile leftover(target);
        if (!leftover.remove())
            return warning(path, QStringLiteral("the leftover %1 cannot be deleted: %2")
                                     .arg(QDir::toNativeSeparators(target), leftover.errorString()));
    }

    // The copy replaces the database, so it must not be more readable than the database: the file
    // holds the accounts' password hashes. It is made empty with the database's permissions before
    // anything is written into it (an empty file is a valid target of VACUUM INTO).
    if (const auto failure = createLike(source, target))
        return warning(path, *failure);

    if (const auto failure = vacuumInto(source, target)) {
        QFile::remove(target);
        return warning(path, *failure);
    }

    // Closing the last connection of a database in write-ahead-log mode folds the log into the
    // file and deletes it. A log still there means another program has the database open: its
    // writes would be lost with the old file, so the copy is not used.
    if (QFileInfo::exists(source + QStringLiteral("-wal"))) {
        QFile::remove(target);
        return warning(path, QStringLiteral("the database is in use by another program."));
    }

    if (const auto failure = syncFile(target)) {
        QFile::remove(target);
        return warning(path, *failure);
    }
    if (const auto failure = replaceByRenameReleasingLater(target, source)) {
        QFile::remove(target);
        return warning(path, *failure);
    }
    // Makes the rename itself durable; the compaction has succeeded whatever this gives.
    (void)syncFolder(QFileInfo(source).absolutePath());
    return std::nullopt;
}

} // namespace rm
