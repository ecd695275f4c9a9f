#pragma once
// Named statements on Tab_DevInfo, the units of the sites. Units are found by their key
// (DevNum, SubDevNum) without regard to letter case; none of these creates a unit row that does
// not exist.

#include "store/db_result.h"
#include "store/store_keys.h"
#include "store/store_schema.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace rm {

class Database;

// "select * from Tab_DevInfo" for one unit: the row with all its columns, the alarm columns at
// positions 14 to 51; std::nullopt when the unit has no row.
DbResult<std::optional<Row>> findUnit(Database &database, const UnitKey &unit);

// The texts of a unit row that name it, as stored (NULL read as ""): what a report row records.
struct UnitNames
{
    QString devName;
    QString devNum;
    QString subDevNum;
};

// Only those three columns of the unit's row; std::nullopt when the unit has no row. Far cheaper
// than findUnit, which reads all of the row's some 55 columns.
DbResult<std::optional<UnitNames>> findUnitNames(Database &database, const UnitKey &unit);

// All units of one site (every SubDevNum), in the order they were created.
DbResult<Rows> siteUnits(Database &database, const QString &devNum);

// SubDevNum and AlarmStatus (NULL read as "") of all units of one site, that is all: what the
// device tree's alarm images need.
DbResult<Rows> siteAlarmStates(Database &database, const QString &devNum);

// The main units (SubDevNum '00') of all sites, in the order they were created: the site map.
DbResult<Rows> mainUnits(Database &database);

// A valid frame from `ipAddress` on the network link: the unit's IPAddress and ConnectStatus
// "Connected". Rows changed (0 for an unknown unit and for one marked so at that address already).
DbResult<int> markUnitConnected(Database &database, const UnitKey &unit, const QString &ipAddress);

enum class ConnectState { Connected, Disconnected };

// ConnectStatus of every unit (at start, when the network server starts or stops). These marks
// give the number of units whose status changed.
DbResult<int> markAllUnits(Database &database, ConnectState state);
// ConnectStatus of the units whose IPAddress is `ipAddress` (a peer came or went).
DbResult<int> markUnitsAt(Database &database, const QString &ipAddress, ConnectState state);

// Writes `status` ("Alarm" or "Normal") into the unit's alarm column of `code`. An error for a
// code without a column (only 0x0301..0x0326 have one), as for any failing statement.
DbResult<int> setAlarmColumn(Database &database, const UnitKey &unit, std::uint16_t code,
                             const QString &status);
// The alarm columns of one report at once: statuses[i] into the column of code 0x0301 + i, the
// columns whose entry is a null string left as they are. One write of the unit's row however
// many alarms the report has. Rows changed (0 for an unknown unit).
using AlarmColumnValues = std::array<QString, AlarmColumnCount>;
DbResult<int> setAlarmColumns(Database &database, const UnitKey &unit, const AlarmColumnValues &statuses);

// The unit's 38 alarm column values in code order (NULL read as ""); std::nullopt for an
// unknown unit. Reads those columns only.
DbResult<std::optional<QStringList>> alarmColumns(Database &database, const UnitKey &unit);

// "alarm0301, alarm0302, ..., alarm0326": the alarm column names in code order, made once from
// the fixed schema constants (never from outside input), for selects that read those columns
// only.
const QString &alarmColumnList();

// Sets the unit's summary AlarmStatus directly (an answer that itself carries a raised alarm).
DbResult<int> setAlarmStatus(Database &database, const UnitKey &unit, const QString &status);

// One unit row as the site editor writes it; the columns left out keep their defaults
// (ConnectStatus "Disconnected", AlarmStatus "Normal", optical counts 0, alarm columns empty).
struct UnitRecord
{
    QString devName; // the plain site name, in every row of the site
    QString devNum;
    QString subDevNum;
    QString devType;
    QString devTel;
    QString area;
    QString location;
    QString buildTime;
    QString ipAddress;
    QString ipPort;
    std::optional<int> col;
    std::optional<int> row;
    int farNum = 0;
};

// Inserts the row; an error when the unit exists already.
DbResult<int> insertUnit(Database &database, const UnitRecord &unit);

} // namespace rm
