#pragma once
// Named statements on Tab_User, the accounts. User names are matched without regard to letter
// case; UserPsw holds a password hash (password.h).

#include "store/db_result.h"

#include <QString>

#include <optional>

namespace rm {

class Database;

// The account row of `userName`; std::nullopt when there is none.
DbResult<std::optional<Row>> findUser(Database &database, const QString &userName);

// One account as the user management edits it (the hash is never shown, only stored).
struct UserAccount
{
    QString userName;
    QString trueName;
    QString role;      // PopeName
    QString telephone;
    QString email;
};

// Every account, or the one named `userName` (letter case ignored) when it is given; in the order
// of their names. The rows carry every column but UserPsw.
DbResult<Rows> listUsers(Database &database, const QString &userName = {});

// Adds an account with its password hash.
DbResult<int> insertUser(Database &database, const UserAccount &account, const QString &passwordHash);

// Rewrites the account now named `currentName` (letter case ignored), its name included; the
// password hash stays. Rows changed: 0 when there is none.
DbResult<int> updateUser(Database &database, const QString &currentName, const UserAccount &account);

// Deletes the account. Rows changed: 0 when there is none.
DbResult<int> deleteUser(Database &database, const QString &userName);

// Stores a new password hash for the account. Rows changed: 0 for an unknown user.
DbResult<int> setUserPasswordHash(Database &database, const QString &userName, const QString &passwordHash);

} // namespace rm
