#include "store/user_statements.h"

#include "store/bound_text.h"
#include "store/database.h"

namespace rm {

DbResult<std::optional<Row>> findUser(Database &database, const QString &userName)
{
    auto rows =
        database.exec(QStringLiteral("select * from Tab_User where UserName=?"), {boundText(userName)});
    if (!rows)
        return rows.error();
    if (rows->isEmpty())
        return std::optional<Row>();
    return std::optional<Row>(rows->at(0));
}

DbResult<int> setUserPasswordHash(Database &database, const QString &userName, const QString &passwordHash)
{
    auto updated = database.exec(QStringLiteral("update Tab_User set UserPsw=? where UserName=?"),
                                 {boundText(passwordHash), boundText(userName)});
    if (!updated)
        return updated.error();
    return updated->rowsAffected;
}

} // namespace rm
