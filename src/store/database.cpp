#include "store/database.h"

#include "store/database_file.h"
#include "store/engine_statement.h"
#include "store/file_connection.h"
#include "store/gathered_log_vfs.h"
#include "store/store_schema.h"
#include "store/wal_checkpointer.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QScopeGuard>
#include <QStringEncoder>

#include <sqlite3.h>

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

// A kept statement: the engine's own prepared statement on the connection's handle, with the
// names of its result columns. The report path runs some twenty statements per report; going
// through the engine's interface directly (rather than Qt SQL's value marshalling) is what keeps
// a report's CPU cost low.
struct Database::Statement
{
    ~Statement() { sqlite3_finalize(handle); }
    sqlite3_stmt *handle = nullptr;
    int parameterCount = 0;
    QStringList columns; // empty for a statement that returns no rows
};

namespace {

QString engineText(sqlite3 *handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

// One column of the current row, as Qt's SQLite driver gives it: integers as 64-bit integers,
// reals as doubles, blobs as bytes, NULL as a null text, text as text.
QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(statement, column);
        return QVariant(QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default: {
        // Read in UTF-8, the database's own encoding: asked for UTF-16 the engine would convert
        // the text into memory of its own first.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    }
}

} // namespace

DbResult<std::unique_ptr<Database>> Database::open(const QString &path)
{
    if (const auto reason = checkDatabaseFile(path))
        return DbError{{}, *reason, {}};

    std::unique_ptr<Database> database(new Database(
        path, addFileConnection(QStringLiteral("store"), path, BusyTimeoutMs, gatheredLogVfsName())));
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
    m_handle = engineHandle(m_connection);
    if (!m_handle) {
        m_connection.close();
        return DbError{{}, QStringLiteral("The database driver gives no engine handle."), {}};
    }
    // In place of the driver's time-out (the same length): see busy_wait.h.
    m_busyWait.install(m_handle);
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
    // Indexes of the report list's queries and of the report path (data/schema.sql), which a
    // database made before them lacks: added once, when it is first opened.
    // The site number index of the report list, which a database of an earlier build may hold, is
    // dropped: it cost every stored report an insert (see data/schema.sql).
    for (const char *index : {"drop index if exists AutoReportLog_DevNum_ReportTime",
                              "create index if not exists AutoReportLog_DevName_ReportTime on "
                              "AutoReportLog (DevName, ReportTime)",
                              // and of the report path: the connection marks, the alarm values
                              "create index if not exists Tab_DevInfo_IPAddress_ConnectStatus on "
                              "Tab_DevInfo (IPAddress, ConnectStatus)",
                              "create index if not exists Tab_DevParam_UnitClass on "
                              "Tab_DevParam (DevNum, SubDevNum, ParamClass)",
                              "create index if not exists Tab_DevParam_AlarmValues on "
                              "Tab_DevParam (DevNum, SubDevNum) where ParamClass = 'Alarm Status' and QueryValue <> ''"}) {
        if (const auto added = exec(QString::fromLatin1(index)); !added)
            return fail(added.error());
    }

    m_checkpointer = std::make_unique<WalCheckpointer>(m_path);
    // After each commit: the checkpointer learns the log's length (it starts early when the log
    // grows fast), and the connection checkpoints itself only as the fallback. This takes the
    // place of the engine's automatic checkpoint (PRAGMA wal_autocheckpoint then reads 0).
    sqlite3_wal_hook(m_handle, &Database::afterCommit, this);
    return std::nullopt;
}

int Database::afterCommit(void *database, sqlite3 *handle, const char *name, int logPages)
{
    auto *self = static_cast<Database *>(database);
    if (logPages >= FallbackCheckpointPages)
        (void)sqlite3_wal_checkpoint(handle, name);
    else if (self->m_checkpointer)
        self->m_checkpointer->logGrew(logPages);
    return SQLITE_OK;
}

Database::Database(QString path, QSqlDatabase connection)
    : m_path(std::move(path)), m_busyWait(std::chrono::milliseconds(BusyTimeoutMs)),
      m_connection(std::move(connection))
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
    forgetStatements();
    m_connection.close();
    m_handle = nullptr;
    m_open = false;
    return std::nullopt;
}

std::vector<CheckpointPass> Database::checkpointPasses() const
{
    return m_checkpointer ? m_checkpointer->recentPasses() : std::vector<CheckpointPass>();
}

std::optional<DbError> Database::reopen()
{
    if (auto error = close())
        return error;
    if (const auto reason = checkDatabaseFile(m_path))
        return DbError{{}, *reason, {}};
    return attach();
}

void Database::forgetStatements()
{
    m_recent.fill(RecentStatement{});
    m_statements.clear();
}

std::size_t Database::StatementTextHash::operator()(const QString &sql) const noexcept
{
    // FNV-1a over the length and at most 64 characters spread over the text: the statements of
    // the station differ early (the table, the verb) or in their length.
    constexpr qsizetype Samples = 64;
    const qsizetype size = sql.size();
    const QChar *text = sql.constData();
    const qsizetype step = size <= Samples ? 1 : size / Samples;
    std::size_t hash = 14695981039346656037ULL ^ std::size_t(size);
    for (qsizetype i = 0; i < size; i += step) {
        hash ^= text[i].unicode();
        hash *= 1099511628211ULL;
    }
    return hash;
}

DbResult<Database::Statement *> Database::prepared(const QString &sql)
{
    if (!m_open || !m_handle)
        return DbError{sql, QStringLiteral("The database %1 is closed.").arg(m_path), {}};
    RecentStatement &recent = m_recent[(reinterpret_cast<std::uintptr_t>(sql.constData()) >> 4) % m_recent.size()];
    if (recent.statement && recent.sql.constData() == sql.constData() && recent.sql.size() == sql.size())
        return recent.statement;
    if (const auto found = m_statements.find(sql); found != m_statements.end()) {
        recent = RecentStatement{sql, found->second.get()};
        return found->second.get();
    }

    auto statement = std::make_unique<Statement>();
    const void *tail = nullptr;
    const int rc = sqlite3_prepare16_v3(m_handle, sql.utf16(), int(sql.size() * 2), SQLITE_PREPARE_PERSISTENT,
                                        &statement->handle, &tail);
    if (rc != SQLITE_OK)
        return DbError{sql, engineText(m_handle) + QStringLiteral(" Unable to execute statement"),
                       QString::number(rc)};
    if (!statement->handle)
        return DbError{sql, QStringLiteral("The statement is empty."), {}};
    const auto *rest = static_cast<const QChar *>(tail);
    const auto *end = reinterpret_cast<const QChar *>(sql.utf16()) + sql.size();
    if (rest && !QStringView(rest, end).trimmed().isEmpty())
        return DbError{sql, QStringLiteral("Unable to execute multiple statements at a time"), {}};

    statement->parameterCount = sqlite3_bind_parameter_count(statement->handle);
    const int columnCount = sqlite3_column_count(statement->handle);
    for (int i = 0; i < columnCount; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(statement->handle, i));
        // As Qt SQL names them: without quotes and without a table's prefix.
        name.remove(QLatin1Char('"'));
        statement->columns.append(name.mid(name.lastIndexOf(QLatin1Char('.')) + 1));
    }
    if (m_statements.size() >= MaxKeptStatements)
        forgetStatements();
    Statement *kept = statement.get();
    m_statements.emplace(sql, std::move(statement));
    return kept;
}

DbResult<const Database::Statement *> Database::run(const QString &sql, const QVariantList &bindings,
                                                   const std::function<void(const Statement &)> &onRow)
{
    auto found = prepared(sql);
    if (!found)
        return found.error();
    const Statement &statement = **found;
    sqlite3_stmt *handle = statement.handle;

    if (statement.parameterCount != bindings.size()) {
        return DbError{sql,
                       QStringLiteral("The statement takes %1 values, %2 were given. Parameter count mismatch")
                           .arg(statement.parameterCount)
                           .arg(bindings.size()),
                       {}};
    }
    // Ends the statement whichever way this returns, so that it holds no read transaction and no
    // lock between calls, nor any bound value.
    struct Reset {
        sqlite3_stmt *handle;
        ~Reset()
        {
            sqlite3_reset(handle);
            sqlite3_clear_bindings(handle);
        }
    } reset{handle};
    // Texts are bound in UTF-8, the database's own encoding, from a buffer kept for the next
    // statement: the engine would otherwise convert every text from UTF-16 into memory of its own.
    qsizetype textBytes = 0;
    for (const QVariant &value : bindings) {
        if (value.typeId() == QMetaType::QString)
            textBytes += static_cast<const QString *>(value.constData())->size() * 3;
    }
    // A statement run from inside another's rows (forEachRow) has a buffer of its own.
    QByteArray nestedText;
    QByteArray &textBuffer = m_running > 0 ? nestedText : m_boundText;
    textBuffer.resize(textBytes);
    char *textAt = textBuffer.data();
    ++m_running;
    const auto running = qScopeGuard([this] { --m_running; });
    for (int i = 0; i < bindings.size(); ++i) {
        const QVariant &value = bindings.at(i);
        int rc = SQLITE_OK;
        if (value.typeId() == QMetaType::QString && !value.isNull()) {
            QStringEncoder toUtf8(QStringEncoder::Utf8);
            char *begin = textAt;
            textAt = toUtf8.appendToBuffer(begin, *static_cast<const QString *>(value.constData()));
            rc = sqlite3_bind_text(handle, i + 1, begin, int(textAt - begin), SQLITE_STATIC);
        } else {
            rc = bindValue(handle, i + 1, value);
        }
        if (rc != SQLITE_OK)
            return DbError{sql, engineText(m_handle) + QStringLiteral(" Unable to bind parameters"), QString::number(rc)};
    }

    for (;;) {
        const int rc = sqlite3_step(handle);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            DbError error{sql, engineText(m_handle) + QStringLiteral(" Unable to fetch row"),
                          QString::number(sqlite3_extended_errcode(m_handle))};
            if (isStorageFailure(error))
                m_storageFailure = error;
            return error;
        }
        onRow(statement);
    }
    return &statement;
}

DbResult<Rows> Database::exec(const QString &sql, const QVariantList &bindings)
{
    Rows result;
    const auto ran = run(sql, bindings, [&result](const Statement &statement) {
        if (result.rows.isEmpty())
            result.columns = statement.columns;
        const int columnCount = int(statement.columns.size());
        QVariantList values;
        values.reserve(columnCount);
        for (int i = 0; i < columnCount; ++i)
            values.append(columnValue(statement.handle, i));
        result.rows.append(Row(result.columns, std::move(values)));
    });
    if (!ran)
        return ran.error();
    result.columns = (*ran)->columns;
    if (result.columns.isEmpty()) {
        result.rowsAffected = sqlite3_changes(m_handle);
        result.lastInsertId = QVariant(qint64(sqlite3_last_insert_rowid(m_handle)));
    }
    return result;
}

DbResult<int> Database::forEachRow(const QString &sql, const QVariantList &bindings,
                                   const std::function<void(const SteppedRow &)> &visit)
{
    int visited = 0;
    const auto ran = run(sql, bindings, [&](const Statement &statement) {
        ++visited;
        visit(SteppedRow(statement.handle));
    });
    if (!ran)
        return ran.error();
    return visited;
}

QVariant SteppedRow::value(int column) const
{
    return columnValue(m_handle, column);
}

bool SteppedRow::isNull(int column) const
{
    return sqlite3_column_type(m_handle, column) == SQLITE_NULL;
}

QByteArrayView SteppedRow::utf8(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_handle, column));
    return QByteArrayView(text, text ? sqlite3_column_bytes(m_handle, column) : 0);
}

std::optional<qint64> SteppedRow::storedInteger(int column) const
{
    if (sqlite3_column_type(m_handle, column) != SQLITE_INTEGER)
        return std::nullopt;
    return qint64(sqlite3_column_int64(m_handle, column));
}

} // namespace rm
