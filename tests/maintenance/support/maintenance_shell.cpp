/*
 * Builds a self-contained setting for the maintenance commands and reads results back from disk.
 * The constructor makes sure a GUI application exists, makes the backup folder inside a temporary
 * directory, copies the built database in and opens it, failing the current test at the first step
 * that goes wrong. The path accessors all start from one database path under the temporary root,
 * so the database, backup and config locations agree. The engine accessors abort, since these
 * tests must not reach them. readFrom reads one value through a separate read-only SQLite
 * connection that it removes afterwards.
 */
#include "maintenance_shell.h"

#include "store/data_folder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cstdlib>

namespace rm::test {

void RecordingSitesPage::reopenDatabaseReaders()
{
    // The entry is written before the hook runs, so the journal shows the reopen ahead of anything
    // the test's hook does; an unset hook only logs.
    m_journal.entries << QStringLiteral("sites:reopen");
    if (onReopen)
        onReopen();
}

MaintenanceShell::MaintenanceShell()
{
    ensureGuiApp();
    // Each failed step returns at once and leaves m_database empty, so database() must not be used
    // after a failure here.
    if (!m_dir.isValid()) {
        ADD_FAILURE() << "no temporary folder";
        return;
    }
    // The backup folder is made before the copy, so it exists even when copying or opening fails
    // later.
    QDir().mkpath(backupFolder());
    if (const auto copied = copyBuiltDatabase(databasePath()); !copied) {
        ADD_FAILURE() << copied.message();
        return;
    }
    auto opened = Database::open(databasePath());
    if (!opened) {
        ADD_FAILURE() << opened.error().text.toStdString();
        return;
    }
    m_database = std::move(opened).value();
}

MaintenanceShell::~MaintenanceShell() = default;

QString MaintenanceShell::databasePath() const
{
    // The fixed name under the temporary root goes through dataFolderOfDatabase, the same helper
    // that backupFolder and configPath use below.
    return dataFolderOfDatabase(QDir(m_dir.path()).filePath(QStringLiteral("Data/DataB_Monitor.db"))).databasePath();
}

QString MaintenanceShell::backupFolder() const
{
    return dataFolderOfDatabase(databasePath()).backupFolder();
}

QString MaintenanceShell::configPath() const
{
    return dataFolderOfDatabase(databasePath()).configPath();
}

CommEngine &MaintenanceShell::engine()
{
    ADD_FAILURE() << "the maintenance commands reached the engine";
    // The method must return a reference and has none to give, so the process stops right after
    // the failure is recorded.
    std::abort();
}

EngineWindow &MaintenanceShell::engineWindow()
{
    ADD_FAILURE() << "the maintenance commands reached the engine window";
    std::abort();
}

QVariant readFrom(const QString &path, const QString &sql)
{
    // The name mixes the argument's address with a hash of the SQL, so that each call gets its own
    // connection name.
    const QString name = QStringLiteral("read-") + QString::number(quintptr(&path)) + QString::number(qHash(sql));
    QVariant value;
    {
        // The inner block destroys this handle before removeDatabase runs, which Qt needs so the
        // connection is not still in use when it is removed.
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        connection.setDatabaseName(path);
        connection.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (connection.open()) {
            QSqlQuery query(connection);
            // Only column 0 of the first row is taken; a query that fails or yields no rows fails
            // the test and returns an invalid QVariant.
            if (query.exec(sql) && query.next())
                value = query.value(0);
            else
                ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        } else {
            ADD_FAILURE() << "cannot open " << path.toStdString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

} // namespace rm::test

#if defined(__SANITIZE_ADDRESS__)
// The font library keeps a cache for the life of the process that the leak check sees as lost;
// it is not ours. Weak: a test that also links the window fixture takes the fixture's (the same).
extern "C" __attribute__((weak)) const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif
