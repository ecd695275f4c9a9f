/*
 * Runs the account statements on Tab_User. Each statement is one SQL text with its values bound
 * through boundText, and returns the first row, the rows, or the number of rows changed.
 * accountValues gives the five account columns in a fixed order, which insertUser and updateUser
 * each extend with one more bound value.
 */
#include "store/user_statements.h"

#include "store/bound_text.h"
#include "store/database.h"

namespace rm {

namespace {

// An account's values in the order of its columns: UserName, TrueName, PopeName, Telephone, Email.
QVariantList accountValues(const UserAccount &account)
{
    // This order must match the column lists of both the insert and the update; role is stored as
    // PopeName.
    return {boundText(account.userName), boundText(account.trueName), boundText(account.role),
            boundText(account.telephone), boundText(account.email)};
}

} // namespace

DbResult<std::optional<Row>> findUser(Database &database, const QString &userName)
{
    // select * also returns UserPsw, unlike listUsers.
    return firstRow(
        database.exec(QStringLiteral("select * from Tab_User where UserName=?"), {boundText(userName)}));
}

DbResult<int> setUserPasswordHash(Database &database, const QString &userName, const QString &passwordHash)
{
    return rowsChanged(database.exec(QStringLiteral("update Tab_User set UserPsw=? where UserName=?"),
                                     {boundText(passwordHash), boundText(userName)}));
}

DbResult<Rows> listUsers(Database &database, const QString &userName)
{
    const QString columns = QStringLiteral("select UserName, TrueName, PopeName, Telephone, Email from Tab_User");
    // An empty name, whether null or not, lists every account.
    if (userName.isEmpty())
        return database.exec(columns + QStringLiteral(" order by UserName"));
    return database.exec(columns + QStringLiteral(" where UserName=? order by UserName"), {boundText(userName)});
}

DbResult<int> insertUser(Database &database, const UserAccount &account, const QString &passwordHash)
{
    // The hash is appended as the sixth value, for UserPsw.
    return rowsChanged(database.exec(
        QStringLiteral("insert into Tab_User (UserName, TrueName, PopeName, Telephone, Email, UserPsw) "
                       "values (?, ?, ?, ?, ?, ?)"),
        accountValues(account) << boundText(passwordHash)));
}

DbResult<int> updateUser(Database &database, const QString &currentName, const UserAccount &account)
{
    // currentName follows the five values and binds the where clause, so the account can be
    // renamed in the same statement.
    return rowsChanged(database.exec(
        QStringLiteral("update Tab_User set UserName=?, TrueName=?, PopeName=?, Telephone=?, Email=? "
                       "where UserName=?"),
        accountValues(account) << boundText(currentName)));
}

DbResult<int> deleteUser(Database &database, const QString &userName)
{
    return rowsChanged(
        database.exec(QStringLiteral("delete from Tab_User where UserName=?"), {boundText(userName)}));
}

} // namespace rm
