#pragma once
// File operations whose result must survive a power cut: the copies that replace or protect the
// database (compaction, backup, restore). A copy is written whole, flushed to the disk, and only
// then renamed into place, and the rename is flushed with its folder.
//
// Every function gives std::nullopt on success, else the system's reason (strerror text).

#include <QString>

#include <optional>

namespace rm {

// Flushes the file's content to the disk.
std::optional<QString> syncFile(const QString &path);
// Flushes the folder's list of entries (a rename or creation within it) to the disk.
std::optional<QString> syncFolder(const QString &path);

// Creates `target` as a new empty file with the permission bits of `source`, whatever the umask:
// a copy of the database holds the accounts' password hashes and must be no more readable than
// the database. Fails when `target` exists.
std::optional<QString> createLike(const QString &source, const QString &target);

// rename(2): `from` replaces `to` in one step (QFile::rename would refuse an existing target).
std::optional<QString> replaceByRename(const QString &from, const QString &to);

// As replaceByRename, but the file that `to` named until then is released on a thread of its
// own. The file system frees a file's blocks and drops its cached pages when its last name and its
// last descriptor are gone; done inside rename(2) that takes 100-300 ms for a database of a few
// hundred megabytes, which the caller need not wait for. Holding the replaced file open across
// the rename moves that work to the close, which the thread does.
std::optional<QString> replaceByRenameReleasingLater(const QString &from, const QString &to);

} // namespace rm
