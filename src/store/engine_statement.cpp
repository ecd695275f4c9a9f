/*
 * Runs one statement through the engine's C API on the raw handle behind a Qt SQL connection. The
 * constructor prepares the statement and binds each value by position; any failure is kept in the
 * error text and code, after which next() only returns false. The caller steps with next() and
 * reads the current row with text(), cText() and integer().
 */
#include "store/engine_statement.h"

#include <QSqlDriver>

#include <sqlite3.h>

namespace rm {

sqlite3 *engineHandle(const QSqlDatabase &connection)
{
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    // A closed connection or another driver's handle gives nullptr instead of a wrong cast.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

int bindValue(sqlite3_stmt *statement, int index, const QVariant &value)
{
    // A null QVariant binds SQL NULL whatever its type.
    if (value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::QString: {
        // The length is in bytes: each UTF-16 unit is two, so "abc" gives 6.
        const QString &text = *static_cast<const QString *>(value.constData());
        // The value outlives the step: bound without a copy.
        return sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        return sqlite3_bind_int(statement, index, value.toInt());
    // UInt goes to 64 bits because values above 2147483647 do not fit a 32-bit bind.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // Values above 2^63-1 wrap to negative numbers.
        return sqlite3_bind_int64(statement, index, sqlite3_int64(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
        // SQLITE_STATIC relies on m_bindings holding the array until the statement is finalized.
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    }
    default: {
        // The converted string is a temporary, so SQLITE_TRANSIENT makes the engine copy it.
        const QString text = value.toString();
        return sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

EngineStatement::EngineStatement(const QSqlDatabase &connection, const QString &sql, QVariantList bindings)
    : m_sql(sql), m_bindings(std::move(bindings)), m_handle(engineHandle(connection))
{
    if (!m_handle) {
        m_error = QStringLiteral("The database connection is not open.");
        return;
    }
    // Only the first statement in `sql` is prepared; any text after it is ignored.
    const int rc = sqlite3_prepare16_v2(m_handle, sql.utf16(), int(sql.size() * 2), &m_statement, nullptr);
    if (rc != SQLITE_OK) {
        fail(rc);
        return;
    }
    for (qsizetype i = 0; i < m_bindings.size(); ++i) {
        // Parameters count from 1; binding stops at the first failure.
        if (const int bound = bindValue(m_statement, int(i) + 1, m_bindings.at(i)); bound != SQLITE_OK) {
            fail(bound);
            return;
        }
    }
}

EngineStatement::~EngineStatement()
{
    sqlite3_finalize(m_statement);
}

void EngineStatement::fail(int code)
{
    // The connection's extended code is preferred; the returned code is used only when the
    // connection reports no error.
    m_code = sqlite3_extended_errcode(m_handle);
    if (m_code == SQLITE_OK)
        m_code = code;
    m_error = QString::fromUtf8(sqlite3_errmsg(m_handle));
}

bool EngineStatement::next()
{
    if (!m_statement || failed())
        return false;
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE ends the rows without an error; any other code is recorded, so failed() stops
    // later steps.
    if (rc != SQLITE_DONE)
        fail(rc);
    return false;
}

QByteArrayView EngineStatement::text(int column) const
{
    // A NULL column gives an empty view; the length is read after the text, so it counts the
    // converted bytes.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    if (!text)
        return QByteArrayView("");
    return QByteArrayView(text, sqlite3_column_bytes(m_statement, column));
}

const char *EngineStatement::cText(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return text ? text : "";
}

qint64 EngineStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

} // namespace rm
