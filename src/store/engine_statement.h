#pragma once
// The engine's own interface under a Qt SQL connection of the QSQLITE driver: the connection's
// handle, binding a value as Qt's driver would, and a statement stepped row by row whose columns
// are read as the engine keeps them (UTF-8 text, integers). For the loops over many rows (the
// report list's pages, the export), where Qt SQL's conversion of every cell into a QVariant of
// UTF-16 text costs more than the reading itself.
//
// Thread: the thread that uses the connection.

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace rm {

// The engine's handle under `connection` (null when it is not an open QSQLITE connection).
sqlite3 *engineHandle(const QSqlDatabase &connection);

// Binds one value as Qt's SQLite driver would: null (or a null text) as NULL, numbers as numbers,
// bytes as a blob, everything else as its text. A text or byte value is bound without a copy:
// it must outlive the statement's steps. The engine's result code.
int bindValue(sqlite3_stmt *statement, int index, const QVariant &value);

class EngineStatement
{
public:
    // Prepares `sql` on the connection and binds `bindings` (kept for as long as the statement).
    EngineStatement(const QSqlDatabase &connection, const QString &sql, QVariantList bindings);
    ~EngineStatement();
    EngineStatement(const EngineStatement &) = delete;
    EngineStatement &operator=(const EngineStatement &) = delete;

    // Steps to the next row: false at the end, or on an error (error() then says why).
    bool next();
    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    const QString &sql() const { return m_sql; }
    QString nativeCode() const { return QString::number(m_code); }

    // A column of the current row: its text in UTF-8 (empty for NULL), ended by a NUL and valid
    // until the next step; its integer value.
    QByteArrayView text(int column) const;
    const char *cText(int column) const;
    qint64 integer(int column) const;

private:
    void fail(int code);

    QString m_sql;
    QVariantList m_bindings;
    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QString m_error;
    int m_code = 0;
};

} // namespace rm
