#include "store/compaction.h"

#include "store/file_connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rm {

namespace {

QString warning(const QString &path, const QString &reason)
{
    return QStringLiteral("The database %1 could not be compacted: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Flushes a file (or a folder's entry list) to the disk; false with errno set on failure.
bool syncPath(const QString &path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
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

// Creates `target` as an empty file with the permission bits of `source`, whatever the umask.
std::optional<QString> createLike(const QString &source, const QString &target)
{
    struct stat info {};
    if (::stat(QFile::encodeName(source).constData(), &info) != 0)
        return systemError();
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError();
    const bool applied = ::fchmod(fd, info.st_mode & 07777) == 0;
    const QString reason = applied ? QString() : systemError();
    ::close(fd);
    if (!applied) {
        QFile::remove(target);
        return reason;
    }
    return std::nullopt;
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

    if (!syncPath(target, false)) {
        const QString reason = systemError();
        QFile::remove(target);
        return warning(path, reason);
    }
    // rename(2) replaces the database in one step; QFile::rename would refuse an existing target.
    if (std::rename(QFile::encodeName(target).constData(), QFile::encodeName(source).constData()) != 0) {
        const QString reason = systemError();
        QFile::remove(target);
        return warning(path, reason);
    }
    // Makes the rename itself durable; the compaction has succeeded whatever this gives.
    syncPath(QFileInfo(source).absolutePath(), true);
    return std::nullopt;
}

} // namespace rm
