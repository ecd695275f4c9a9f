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

// Stores a new password hash for the account. Rows changed: 0 for an unknown user.
DbResult<int> setUserPasswordHash(Database &database, const QString &userName, const QString &passwordHash);

} // namespace rm
