#pragma once
// A transaction scope on a Database: begun on construction, committed only by commit(), rolled
// back when the scope ends without a commit (an early return, an error, an exception). The
// engine puts all writes caused by one received frame in one scope and commits before it
// answers the unit, so a report the unit sees acknowledged is on disk.
//
// Scopes nest: the outermost begins the transaction (BEGIN IMMEDIATE, so the write lock is taken
// at once rather than at the first write), inner ones are savepoints that commit into or roll
// back out of the enclosing one. Scopes end in the reverse order of their creation.

#include "store/db_result.h"

#include <optional>

namespace rm {

class Database;

class Transaction
{
public:
    explicit Transaction(Database &database);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // False when the transaction could not begin (see beginError()) or has ended.
    bool isActive() const { return m_active; }
    const std::optional<DbError> &beginError() const { return m_beginError; }

    // Makes the writes of the scope permanent (into the enclosing scope, for an inner one).
    // On failure everything of the scope is rolled back and the engine's error returned; a scope
    // that never began returns its begin error. The scope has ended either way.
    std::optional<DbError> commit();

    // Undoes the writes of the scope now; ending the scope does the same.
    void rollback();

private:
    Database &m_database;
    int m_level = 0; // 1 for the outermost scope
    bool m_active = false;
    std::optional<DbError> m_beginError;
};

} // namespace rm
