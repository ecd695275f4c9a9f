#include "store/transaction.h"

#include "store/database.h"

#include <QtGlobal>

#include <array>

namespace rm {

namespace {

// The statements of a scope at one level of nesting (1 is the outermost).
struct ScopeStatements
{
    QString begin, commit, rollback, release;
};

ScopeStatements statementsOf(int level)
{
    if (level == 1)
        return {QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK"), {}};
    const QString name = QStringLiteral("rm_scope_%1").arg(level);
    return {QStringLiteral("SAVEPOINT ") + name, QStringLiteral("RELEASE ") + name,
            QStringLiteral("ROLLBACK TO ") + name, QStringLiteral("RELEASE ") + name};
}

// Built once per level: every received report opens and ends scopes, and the same texts find
// their prepared statements without being built and hashed anew each time.
const ScopeStatements &scopeStatements(int level)
{
    constexpr int Kept = 16;
    static const std::array<ScopeStatements, Kept> kept = [] {
        std::array<ScopeStatements, Kept> texts;
        for (int i = 0; i < Kept; ++i)
            texts[std::size_t(i)] = statementsOf(i + 1);
        return texts;
    }();
    if (level >= 1 && level <= Kept)
        return kept[std::size_t(level - 1)];
    thread_local ScopeStatements deeper;
    deeper = statementsOf(level);
    return deeper;
}

} // namespace

Transaction::Transaction(Database &database) : m_database(database)
{
    m_level = m_database.m_transactionDepth + 1;
    if (auto begun = m_database.exec(scopeStatements(m_level).begin); !begun) {
        m_beginError = begun.error();
        return;
    }
    m_database.m_transactionDepth = m_level;
    m_active = true;
}

Transaction::~Transaction()
{
    rollback();
}

std::optional<DbError> Transaction::commit()
{
    if (!m_active)
        return m_beginError ? m_beginError
                            : DbError{{}, QStringLiteral("The transaction has already ended."), {}};
    Q_ASSERT(m_database.m_transactionDepth == m_level); // inner scopes end first

    if (auto committed = m_database.exec(scopeStatements(m_level).commit); !committed) {
        // A commit that failed (disk full, I/O error) may leave the transaction open: undo it so
        // that nothing half-written stays pending on the connection.
        rollback();
        return committed.error();
    }
    m_active = false;
    m_database.m_transactionDepth = m_level - 1;
    return std::nullopt;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    Q_ASSERT(m_database.m_transactionDepth == m_level);
    m_active = false;
    m_database.m_transactionDepth = m_level - 1;
    // Errors are ignored on purpose: the engine may already have rolled the transaction back
    // itself (after a disk-full error, say), and there is nothing better to do here.
    const ScopeStatements &statements = scopeStatements(m_level);
    (void)m_database.exec(statements.rollback);
    if (m_level > 1)
        (void)m_database.exec(statements.release);
}

} // namespace rm
