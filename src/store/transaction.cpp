#include "store/transaction.h"

#include "store/database.h"

#include <QtGlobal>

namespace rm {

namespace {

QString savepointName(int level)
{
    return QStringLiteral("rm_scope_%1").arg(level);
}

} // namespace

Transaction::Transaction(Database &database) : m_database(database)
{
    m_level = m_database.m_transactionDepth + 1;
    const QString sql = m_level == 1 ? QStringLiteral("BEGIN IMMEDIATE")
                                     : QStringLiteral("SAVEPOINT ") + savepointName(m_level);
    if (auto begun = m_database.exec(sql); !begun) {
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

    const QString sql =
        m_level == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepointName(m_level);
    if (auto committed = m_database.exec(sql); !committed) {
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
    if (m_level == 1) {
        (void)m_database.exec(QStringLiteral("ROLLBACK"));
    } else {
        (void)m_database.exec(QStringLiteral("ROLLBACK TO ") + savepointName(m_level));
        (void)m_database.exec(QStringLiteral("RELEASE ") + savepointName(m_level));
    }
}

} // namespace rm
