/*
 * Thin wrappers over POSIX calls, each giving std::nullopt or the strerror text of the failing
 * call. syncPath opens a path (a file read-only, a folder with O_DIRECTORY), fsyncs it and closes
 * it. createLike makes the target exclusively, then copies the source's permission bits onto it.
 * The releasing rename holds a descriptor on the file being replaced and closes it later on a
 * detached thread.
 */
#include "store/durable_file.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rm {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

std::optional<QString> syncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return systemError(errno);
    const bool synced = ::fsync(fd) == 0;
    // errno is kept before close(), which may overwrite it.
    const int saved = errno;
    ::close(fd);
    if (!synced)
        return systemError(saved);
    return std::nullopt;
}

} // namespace

std::optional<QString> syncFile(const QString &path)
{
    return syncPath(path, O_RDONLY);
}

std::optional<QString> syncFolder(const QString &path)
{
    return syncPath(path, O_RDONLY | O_DIRECTORY);
}

std::optional<QString> createLike(const QString &source, const QString &target)
{
    struct stat info {};
    if (::stat(QFile::encodeName(source).constData(), &info) != 0)
        return systemError(errno);
    // O_EXCL fails when the target exists; 0600 keeps the file owner-only until fchmod sets the
    // real bits.
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError(errno);
    // The mask keeps permission, setuid, setgid and sticky bits and drops the file-type bits;
    // fchmod is not reduced by the umask.
    const bool applied = ::fchmod(fd, info.st_mode & 07777) == 0;
    const int saved = errno;
    ::close(fd);
    if (!applied) {
        // A target whose permissions could not be set is not left behind.
        QFile::remove(target);
        return systemError(saved);
    }
    return std::nullopt;
}

std::optional<QString> replaceByRename(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return systemError(errno);
    return std::nullopt;
}

std::optional<QString> replaceByRenameReleasingLater(const QString &from, const QString &to)
{
    // Without a descriptor (no such file yet, say) the rename simply does the release itself.
    const int replaced = ::open(QFile::encodeName(to).constData(), O_RDONLY | O_CLOEXEC);
    const auto failure = replaceByRename(from, to);
    if (replaced < 0)
        return failure;
    if (failure) {
        ::close(replaced);
        return failure;
    }
    try {
        // If no thread can be started, the descriptor is closed here and the release is paid on
        // this thread.
        std::thread([replaced] { ::close(replaced); }).detach();
    } catch (const std::system_error &) {
        ::close(replaced);
    }
    return std::nullopt;
}

} // namespace rm
