#pragma once
// The alarm summary of a unit: AlarmStatus of its Tab_DevInfo row is "Alarm" when any of its 38
// alarm columns holds exactly "Alarm", else "Normal" (columns that are "Normal", empty or NULL
// raise nothing; the comparison is exact, so "alarm" does not count).

#include "store/db_result.h"
#include "store/store_keys.h"

#include <QString>

#include <optional>

namespace rm {

class Database;

// The summary of a row read with "select * from Tab_DevInfo": scans the positions 14 to 51.
QString alarmSummary(const Row &unitRow);

// The summary of the unit's alarm columns as they are stored now (those columns only are read);
// nothing written. std::nullopt for a unit without a row.
DbResult<std::optional<QString>> unitAlarmSummary(Database &database, const UnitKey &unit);

// Reads the unit's alarm columns and AlarmStatus (no other column), stores the summary in
// AlarmStatus when it differs and gives it; std::nullopt (and nothing written) for a unit
// without a row.
DbResult<std::optional<QString>> updateAlarmSummary(Database &database, const UnitKey &unit);

} // namespace rm
