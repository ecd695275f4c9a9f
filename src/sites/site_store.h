#pragma once
// The site editor's writes: saving a site (a new one, or an edited one written afresh under its
// possibly new number) and deleting a site with all its units. Each runs in one transaction: a
// failing statement leaves the database as it was.
//
// Thread: the thread that owns the Database.

#include "store/db_result.h"
#include "store/unit_statements.h"

#include <QString>

#include <optional>

namespace rm {

class Database;

// Writes `site` (main unit and remote units 1..farNum with their parameter rows, see createSite)
// and gives all its rows ConnectStatus "Connected" when `connected`, else "Disconnected". With
// `replacedDevNum`, every row of that site number (all units, remote units of the optical ports
// included, and all their parameter rows) is removed first. The result is the number of
// parameter rows made.
DbResult<int> saveSite(Database &database, const UnitRecord &site, const std::optional<QString> &replacedDevNum,
                       bool connected);

// Removes every Tab_DevInfo and Tab_DevParam row of the site number; the received reports stay.
// The result is the number of unit rows removed.
DbResult<int> deleteSite(Database &database, const QString &devNum);

} // namespace rm
