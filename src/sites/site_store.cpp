/*
 * Implements the site editor's two writes, each run through inTransaction so that any failed step
 * leaves the scope uncommitted. saveSite may first remove a replaced site's rows, then creates the
 * site and stamps ConnectStatus on every row of its number. deleteSite only removes rows.
 */
#include "sites/site_store.h"

#include "store/bound_text.h"
#include "store/database.h"
#include "store/store_schema.h"
#include "store/transaction.h"
#include "store/unit_creation.h"

namespace rm {

namespace {

// Runs `work` in one transaction scope, committed only when it succeeds.
template <typename Work>
DbResult<int> inTransaction(Database &database, Work work)
{
    Transaction transaction(database);
    // When the transaction could not begin, its begin error is returned and `work` never runs.
    if (!transaction.isActive())
        return *transaction.beginError();
    DbResult<int> result = work();
    if (!result)
        return result; // the scope rolls back
    if (auto error = transaction.commit())
        return *error;
    return result;
}

DbResult<int> removeSiteRows(Database &database, const QString &devNum)
{
    // Parameter rows go first; if their delete fails, the unit rows are left untouched. The result
    // counts only the Tab_DevInfo rows removed.
    auto params = database.exec(QStringLiteral("delete from Tab_DevParam where DevNum=?"), {boundText(devNum)});
    if (!params)
        return params.error();
    return rowsChanged(
        database.exec(QStringLiteral("delete from Tab_DevInfo where DevNum=?"), {boundText(devNum)}));
}

} // namespace

DbResult<int> saveSite(Database &database, const UnitRecord &site, const std::optional<QString> &replacedDevNum,
                       bool connected)
{
    return inTransaction(database, [&]() -> DbResult<int> {
        if (replacedDevNum) {
            // Removal comes before createSite, so an edit that keeps its number writes its rows
            // afresh rather than alongside the old ones.
            if (auto removed = removeSiteRows(database, *replacedDevNum); !removed)
                return removed;
        }
        auto made = createSite(database, site);
        if (!made)
            return made;
        // The update matches every unit row of the new DevNum, so all units of the site share one
        // status. A failure here undoes the whole save.
        auto marked = database.exec(QStringLiteral("update Tab_DevInfo set ConnectStatus=? where DevNum=?"),
                                    {QString(connected ? ConnectedText : DisconnectedText), boundText(site.devNum)});
        if (!marked)
            return marked.error();
        return made;
    });
}

DbResult<int> deleteSite(Database &database, const QString &devNum)
{
    return inTransaction(database, [&] { return removeSiteRows(database, devNum); });
}

} // namespace rm
