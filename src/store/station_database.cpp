/*
 * Opens the station database in three steps and stops at the first error. First the file is
 * checked. Then it is compacted, where a failure only records a warning. Last the connection is
 * opened and handed over in OpenedDatabase.
 */
#include "store/station_database.h"

#include "store/compaction.h"
#include "store/database_file.h"

namespace rm {

OpenedDatabase openStationDatabase(const QString &databasePath)
{
    OpenedDatabase opened;
    if (const auto reason = checkDatabaseFile(databasePath)) {
        opened.error = *reason;
        return opened;
    }
    if (const auto warning = compactDatabase(databasePath))
        opened.compactionWarning = *warning;

    auto database = Database::open(databasePath);
    if (!database) {
        opened.error = database.error().text;
        return opened;
    }
    opened.database = std::move(database).value();
    return opened;
}

} // namespace rm
