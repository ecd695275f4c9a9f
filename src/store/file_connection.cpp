/*
 * Builds an unopened QSQLITE connection named after its purpose and a process-wide counter, whose
 * database name is an absolute file URI with mode=rw and, when given, a vfs parameter, and whose
 * connect options turn on URI opening and the busy timeout.
 */
#include "store/file_connection.h"

#include <QFileInfo>
#include <QUrl>

#include <atomic>

namespace rm {

QSqlDatabase addFileConnection(const QString &purpose, const QString &path, int busyTimeoutMs,
                               const char *vfs)
{
    // The atomic counter gives each call a distinct name, even from several threads: two calls
    // with purpose "export" give "rm-export-1" and "rm-export-2".
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("rm-%1-%2").arg(purpose).arg(++counter);
    // mode=rw: open for reading and writing, but never create the file.
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    uri.setQuery(vfs ? QStringLiteral("mode=rw&vfs=%1").arg(QString::fromLatin1(vfs))
                     : QStringLiteral("mode=rw"));
    QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    connection.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    // QSQLITE_OPEN_URI is what makes the driver read the mode and vfs query instead of taking the
    // whole text as a file name.
    connection.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    return connection;
}

} // namespace rm
