#pragma once
// The one way this station makes a Qt SQL connection to a database file: QSQLITE under a name of
// its own (never the default connection), through a URI opened for reading and writing that
// never creates the file, with a bounded wait on a busy database.
//
// The connection is returned unopened. Its owner opens it, uses it on the thread that made it,
// and ends it with QSqlDatabase::removeDatabase(name) once no copy of the handle is left.

#include <QSqlDatabase>
#include <QString>

namespace rm {

// `purpose` becomes part of the connection's name ("rm-<purpose>-<n>"); `busyTimeoutMs` is how
// long a statement waits for another connection's lock before it fails (0: not at all); `vfs`
// names the engine's file layer to open it with (null: the default).
QSqlDatabase addFileConnection(const QString &purpose, const QString &path, int busyTimeoutMs,
                               const char *vfs = nullptr);

} // namespace rm
