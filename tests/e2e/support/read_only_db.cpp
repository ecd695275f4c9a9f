/*
 * Opens the station's SQLite file through its own Qt SQL connection, read-only and with a busy
 * time-out. rows() and text() prepare, bind, run and collect a query. Each call sets error() on
 * failure and clears it on success.
 */
#include "read_only_db.h"

#include "testkit/qt_app.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace rm::test {

ReadOnlyDb::ReadOnlyDb(const QString &path)
{
    ensureCoreApp();
    // Qt SQL connection names are shared across the whole process, so a counter gives each
    // instance its own name. Two open instances then never replace each other's connection.
    static std::atomic<int> counter{0};
    m_connectionName = QStringLiteral("e2e-read-only-%1").arg(++counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(path);
    // The 5000 ms busy time-out lets a read wait on the running station's locks instead of failing
    // at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        m_error = db.lastError().text();
}

ReadOnlyDb::~ReadOnlyDb()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QList<QVariantMap> ReadOnlyDb::rows(const QString &sql, const QVariantList &bindings)
{
    QList<QVariantMap> result;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.prepare(sql)) {
        m_error = query.lastError().text();
        return result;
    }
    // Bindings are positional, one per `?` in the order given.
    for (const QVariant &value : bindings)
        query.addBindValue(value);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return result;
    }
    while (query.next()) {
        const QSqlRecord record = query.record();
        QVariantMap row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), record.value(i));
        result.append(row);
    }
    m_error.clear();
    return result;
}

QString ReadOnlyDb::text(const QString &sql, const QVariantList &bindings)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.prepare(sql)) {
        m_error = query.lastError().text();
        return {};
    }
    for (const QVariant &value : bindings)
        query.addBindValue(value);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return {};
    }
    m_error.clear();
    // The error is cleared even when there is no row. An empty result then means no row, not a
    // failure, unless error() is set.
    return query.next() ? query.value(0).toString() : QString();
}

} // namespace rm::test
