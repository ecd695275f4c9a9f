#pragma once
// The station's one connection to its database file.
//
// A Database owns a named Qt SQL connection (QSQLITE; never the default connection) for its whole
// life, in write-ahead-log mode with synchronous FULL: a committed transaction is on disk. It
// opens an existing database of ours only; it never creates one. The log is copied back into
// the database file by a checkpointer thread of its own (wal_checkpointer.h), not by the
// commits of this connection.
//
// Every statement runs through exec(), with its values bound, never pasted into the SQL text.
// Prepared statements are kept by SQL text and reused, so a statement that runs for every
// received report is prepared once per connection. exec() talks to the SQLite engine under the
// Qt connection directly (the values it gives are those Qt SQL would give); the grids use the
// Qt connection itself.
//
// A restore replaces the file under a running station: close() ends the connection (and the
// checkpointer's) so the file can be swapped, reopen() opens the same path again. The object
// stays the same throughout, so everything holding a reference to it (the engine) keeps working.
//
// Thread: a Database and everything obtained from it are used on the thread that opened it.

#include "store/busy_wait.h"
#include "store/checkpoint_pass.h"
#include "store/db_result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace rm {

class WalCheckpointer;

// One row of a statement as it is stepped (Database::forEachRow): each value is read from the
// engine when asked for, nothing is copied until then. Valid only inside the visit that got it.
class SteppedRow
{
public:
    // The value exec() would give for the column.
    QVariant value(int column) const;
    bool isNull(int column) const;
    // The column's value as the engine's UTF-8 text (a number as its text), without a copy;
    // valid until the visit returns.
    QByteArrayView utf8(int column) const;
    // The column's value when it is stored as an integer; std::nullopt for any other kind.
    std::optional<qint64> storedInteger(int column) const;

private:
    friend class Database;
    explicit SteppedRow(sqlite3_stmt *handle) : m_handle(handle) {}
    sqlite3_stmt *m_handle;
};

class Database
{
public:
    // Opens the database file at `path`. Fails, with a reason fit to be shown, when the file is
    // missing, unreadable, not a database of ours, or of another schema version (see
    // database_file.h), or when the engine refuses it; the file is then left as it was.
    static DbResult<std::unique_ptr<Database>> open(const QString &path);

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Runs one statement with `bindings` for its ? placeholders, in order. Gives the rows of a
    // select (all of them, read before returning) or, for a write, the number of rows changed;
    // or the engine's error. One statement per call: a text holding several is an error.
    DbResult<Rows> exec(const QString &sql, const QVariantList &bindings = {});

    // Runs one select as exec() does, but hands every row to `visit` as it is stepped instead of
    // building the rows: for a read of many rows or values of which the caller keeps little (the
    // site map reads its cells at every refresh). Gives the number of rows visited.
    DbResult<int> forEachRow(const QString &sql, const QVariantList &bindings,
                             const std::function<void(const SteppedRow &)> &visit);

    const QString &path() const { return m_path; }

    // Ends the connection: kept statements are finalised, the checkpointer stops, and the
    // connection closes last, so that (when no other connection to the file is open) the log is
    // copied into the file and removed. Refused while a transaction scope is open. Afterwards
    // exec() fails until reopen() succeeds. Closing a closed database does nothing.
    std::optional<DbError> close();
    // Opens the file at path() again with every check and setting of open(); closes first when
    // open. On failure the database stays closed.
    std::optional<DbError> reopen();
    bool isOpen() const { return m_open; }

    // The underlying connection, for Qt SQL models (the grids) on this thread. Statements of our
    // own go through exec().
    QSqlDatabase connection() const { return m_connection; }

    // Number of open transaction scopes (transaction.h); 0 outside any.
    int transactionDepth() const { return m_transactionDepth; }

    // The last failure of the disk (isStorageFailure) a statement met since the last call, and
    // forgets it. Such a failure may have rolled the whole transaction back even where its
    // caller went on (a report row's error only discards that row): what fails after it in the
    // same transaction is its consequence.
    std::optional<DbError> takeStorageFailure() { return std::exchange(m_storageFailure, std::nullopt); }

    // The checkpointer's most recent passes (wal_checkpointer.h), for benchmarks; none while
    // closed.
    std::vector<CheckpointPass> checkpointPasses() const;

private:
    struct Statement;

    Database(QString path, QSqlDatabase connection);
    // Opens m_connection and applies the connection's settings; the checkpointer starts last.
    std::optional<DbError> attach();
    DbResult<Statement *> prepared(const QString &sql);
    // The engine's call after each commit of this connection (sqlite3_wal_hook).
    static int afterCommit(void *database, sqlite3 *handle, const char *name, int logPages);
    void forgetStatements();
    // The one place a statement runs: prepared (or found), bound, stepped to its end with each
    // row handed to `onRow`, and reset whichever way this returns.
    DbResult<const Statement *> run(const QString &sql, const QVariantList &bindings,
                                    const std::function<void(const Statement &)> &onRow);

    friend class Transaction;

    QString m_path;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    ShortStepBusyWait m_busyWait;
    QSqlDatabase m_connection;
    sqlite3 *m_handle = nullptr; // the engine's handle under m_connection, while open
    // Hashed by the text's length and a sample of its characters only: the texts are few, some
    // long (the alarm summary's runs to hundreds of characters) and looked up some twenty times
    // per report; equal hashes are still told apart by the whole text.
    struct StatementTextHash
    {
        std::size_t operator()(const QString &sql) const noexcept;
    };
    std::unordered_map<QString, std::unique_ptr<Statement>, StatementTextHash> m_statements;
    // The statements last found, by where the text's characters are: a text held here (so its
    // characters stay where they are while it is) or a constant of the program (QStringLiteral)
    // is the same text when it is at the same place, which spares hashing it. Texts made from
    // raw data (QString::fromRawData) over a buffer that is changed are not to be run.
    struct RecentStatement
    {
        QString sql;
        Statement *statement = nullptr;
    };
    std::array<RecentStatement, 64> m_recent;
    QByteArray m_boundText; // the UTF-8 of the texts bound to the statement being run, kept for the next
    int m_running = 0;      // statements being run (one inside another's rows: more than one)
    int m_transactionDepth = 0;
    bool m_open = false;
    std::optional<DbError> m_storageFailure;
};

} // namespace rm
