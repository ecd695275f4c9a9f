#include "store/database.h"

#include "store/database_file.h"
#include "store/file_connection.h"
#include "store/store_schema.h"
#include "store/wal_checkpointer.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace rm {

namespace {

// Kept prepared statements. Statement texts are fixed in the code, so the set stays small; the
// bound only guards against a caller that builds texts without end.
constexpr std::size_t MaxKeptStatements = 256;

// A busy database (another program reading it through a backup, say) is waited for this long
// before a statement fails; a bounded wait keeps the user-interface thread responsive.
constexpr int BusyTimeoutMs = 5000;

// The connection's own checkpoint, inside a commit, only if the checkpointer thread falls this far
// behind (pages of the log; SQLite's default is 1000).
constexpr int FallbackCheckpointPages = 16384;

} // namespace

struct Database::Statement
{
    explicit Statement(const QSqlDatabase &connection) : query(connection) {}
    QSqlQuery query;
    qsizetype bindingCount = -1; // learnt at the first successful run
};

DbResult<std::unique_ptr<Database>> Database::open(const QString &path)
{
    if (const auto reason = checkDatabaseFile(path))
        return DbError{{}, *reason, {}};

    std::unique_ptr<Database> database(
        new Database(path, addFileConnection(QStringLiteral("store"), path, BusyTimeoutMs)));
    if (auto error = database->attach())
        return *error;
    return database;
}

std::optional<DbError> Database::attach()
{
    if (!m_connection.open()) {
        const QSqlError error = m_connection.lastError();
        return DbError{{}, error.text(), error.nativeErrorCode()};
    }
    m_open = true;
    auto fail = [this](DbError error) -> std::optional<DbError> {
        close();
        return error;
    };

    auto pragma = [&](const QString &sql) -> DbResult<QVariant> {
        auto rows = exec(sql);
        if (!rows)
            return rows.error();
        return rows->isEmpty() ? QVariant() : rows->at(0).value(0);
    };

    // The header was checked before; the engine's own view of it decides.
    const auto appId = pragma(QStringLiteral("PRAGMA application_id"));
    if (!appId)
        return fail(appId.error());
    const auto version = pragma(QStringLiteral("PRAGMA user_version"));
    if (!version)
        return fail(version.error());
    if (appId->toLongLong() != DatabaseApplicationId || version->toInt() != SchemaVersion) {
        return fail(DbError{{},
                            QStringLiteral("The file %1 is not a database of this station in "
                                           "schema version %2.")
                                .arg(m_path)
                                .arg(SchemaVersion),
                            {}});
    }

    const auto mode = pragma(QStringLiteral("PRAGMA journal_mode=WAL"));
    if (!mode)
        return fail(mode.error());
    if (mode->toString().compare(QLatin1StringView("wal"), Qt::CaseInsensitive) != 0) {
        return fail(DbError{QStringLiteral("PRAGMA journal_mode=WAL"),
                            QStringLiteral("The database %1 cannot use a write-ahead log "
                                           "(journal mode stays %2).")
                                .arg(m_path, mode->toString()),
                            {}});
    }
    if (const auto sync = exec(QStringLiteral("PRAGMA synchronous=FULL")); !sync)
        return fail(sync.error());
    if (const auto checkpoints =
            exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(FallbackCheckpointPages));
        !checkpoints)
        return fail(checkpoints.error());
    // Indexes of the report list's queries (data/schema.sql), which a database made before
    // them lacks: added once, when it is first opened.
    for (const char *index : {"create index if not exists AutoReportLog_DevNum_ReportTime on "
                              "AutoReportLog (DevNum, ReportTime)",
                              "create index if not exists AutoReportLog_DevName_ReportTime on "
                              "AutoReportLog (DevName, ReportTime)"}) {
        if (const auto added = exec(QString::fromLatin1(index)); !added)
            return fail(added.error());
    }

    m_checkpointer = std::make_unique<WalCheckpointer>(m_path);
    return std::nullopt;
}

Database::Database(QString path, QSqlDatabase connection)
    : m_path(std::move(path)), m_connection(std::move(connection))
{
}

Database::~Database()
{
    m_transactionDepth = 0; // a scope outliving its database has nothing left to end
    close();
    const QString name = m_connection.connectionName();
    m_connection = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

std::optional<DbError> Database::close()
{
    if (m_transactionDepth > 0) {
        return DbError{{},
                       QStringLiteral("The database %1 cannot be closed while a transaction is "
                                      "open.")
                           .arg(m_path),
                       {}};
    }
    // The checkpointer's connection closes first, so that this one, the last, checkpoints the
    // whole log and removes it.
    m_checkpointer.reset();
    // Statements next: the connection then closes with nothing left using it.
    m_statements.clear();
    m_connection.close();
    m_open = false;
    return std::nullopt;
}

std::optional<DbError> Database::reopen()
{
    if (auto error = close())
        return error;
    if (const auto reason = checkDatabaseFile(m_path))
        return DbError{{}, *reason, {}};
    return attach();
}

DbError Database::errorOf(const QString &sql, const QSqlQuery &query) const
{
    const QSqlError error = query.lastError();
    return {sql, error.text(), error.nativeErrorCode()};
}

DbResult<Database::Statement *> Database::prepared(const QString &sql)
{
    if (!m_open)
        return DbError{sql, QStringLiteral("The database %1 is closed.").arg(m_path), {}};
    if (const auto found = m_statements.find(sql); found != m_statements.end())
        return found->second.get();

    auto statement = std::make_unique<Statement>(m_connection);
    statement->query.setForwardOnly(true);
    if (!statement->query.prepare(sql))
        return errorOf(sql, statement->query);
    if (m_statements.size() >= MaxKeptStatements)
        m_statements.clear();
    Statement *kept = statement.get();
    m_statements.emplace(sql, std::move(statement));
    return kept;
}

DbResult<Rows> Database::exec(const QString &sql, const QVariantList &bindings)
{
    auto found = prepared(sql);
    if (!found)
        return found.error();
    Statement &statement = **found;
    QSqlQuery &query = statement.query;

    // The driver checks the count against the placeholders only while the list of bound values
    // is new; a kept statement still holds the values of its last run, so check it here.
    if (statement.bindingCount >= 0 && statement.bindingCount != bindings.size()) {
        return DbError{sql,
                       QStringLiteral("The statement takes %1 values, %2 were given.")
                           .arg(statement.bindingCount)
                           .arg(bindings.size()),
                       {}};
    }
    for (qsizetype i = 0; i < bindings.size(); ++i)
        query.bindValue(static_cast<int>(i), bindings.at(i));

    if (!query.exec()) {
        DbError error = errorOf(sql, query);
        query.finish();
        return error;
    }
    statement.bindingCount = bindings.size();

    Rows result;
    if (query.isSelect()) {
        const QSqlRecord record = query.record();
        const int columnCount = record.count();
        result.columns.reserve(columnCount);
        for (int i = 0; i < columnCount; ++i)
            result.columns.append(record.fieldName(i));
        while (query.next()) {
            QVariantList values;
            values.reserve(columnCount);
            for (int i = 0; i < columnCount; ++i)
                values.append(query.value(i));
            result.rows.append(Row(result.columns, std::move(values)));
        }
        if (query.lastError().isValid()) {
            DbError error = errorOf(sql, query);
            query.finish();
            return error;
        }
    } else {
        result.rowsAffected = query.numRowsAffected();
        result.lastInsertId = query.lastInsertId();
    }
    // Ends the statement so that it holds no read transaction and no lock between calls.
    query.finish();
    return result;
}

} // namespace rm
