#pragma once
// Opening the station's database at start: check the file, compact it, open the connection.

#include "store/database.h"

#include <QString>

#include <memory>

namespace rm {

struct OpenedDatabase
{
    std::unique_ptr<Database> database; // null when the database could not be opened
    QString error;                      // why not; shown to the user, the station cannot run
    QString compactionWarning;          // set when the compaction failed; the caller shows it
                                        // as a warning and goes on with the open database
};

// A missing or foreign file is an error before anything else happens (nothing is created or
// compacted). Otherwise the file is compacted (compaction.h) and then opened (database.h).
OpenedDatabase openStationDatabase(const QString &databasePath);

} // namespace rm
