#pragma once
// Named statements on Tab_DevParam, the parameter rows of the units. A unit's rows are found by
// its key (DevNum, SubDevNum) or by its unit name (DevName); codes are matched as 4-digit hex
// text without regard to letter case. None of these creates a parameter row.

#include "store/db_result.h"
#include "store/store_keys.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace rm {

class Database;

// The rows of one unit and class, ordered by ParamCode: the data of one parameter page.
DbResult<Rows> unitParams(Database &database, const QString &unitName, const QString &paramClass);

// All rows of one unit, every class, ordered by ParamCode, in the columns the parameter pages
// show and edit (DevNum, SubDevNum, ParamClass, ParamCode, ParamName, ParamDataType, ParamUnit,
// Scale, ReadOnly, SelectFlag, QueryValue, SetValue, AlarmEnable): one read fills every page.
DbResult<Rows> unitPageRows(Database &database, const QString &unitName);

// The same, only rows with SelectFlag set: the rows a query or set command carries.
DbResult<Rows> selectedUnitParams(Database &database, const QString &unitName, const QString &paramClass);

// The unit's row of `code`; std::nullopt when the unit has none.
DbResult<std::optional<Row>> findParam(Database &database, const UnitKey &unit, std::uint16_t code);
DbResult<std::optional<Row>> findParam(Database &database, const QString &unitName, std::uint16_t code);

// The unit's row of `code`: its row id and ParamName (NULL read as ""); std::nullopt when the
// unit has no such row. With setQueryValueAt(), what every alarm object of a report does: the row
// is found once, by its key, and written by its row id.
struct ParamRowName
{
    qint64 rowId = 0;
    QString paramName;
};
DbResult<std::optional<ParamRowName>> findParamRow(Database &database, const UnitKey &unit, std::uint16_t code);
// Writes QueryValue of the row `rowId` (of findParamRow()). Rows changed.
DbResult<int> setQueryValueAt(Database &database, qint64 rowId, const QString &text);

// Writes the last value read (QueryValue) or the value to set (SetValue) of the unit's row of
// `code`. Rows changed: 0 when the unit has no row of that code.
DbResult<int> setQueryValue(Database &database, const UnitKey &unit, std::uint16_t code, const QString &text);
DbResult<int> setSetValue(Database &database, const UnitKey &unit, std::uint16_t code, const QString &text);

// Empties QueryValue of all the unit's "Alarm Status" rows (an alarm report arrived). Rows whose
// value is empty already are neither read nor written (the partial index
// Tab_DevParam_AlarmValues holds only the others).
DbResult<int> clearAlarmQueryValues(Database &database, const UnitKey &unit);

// The unit's "Alarm Status" rows that hold a value (those clearAlarmQueryValues() would empty):
// their row ids and object codes. Read, not written: a report that brings the same alarms again
// empties none of them.
struct FilledAlarmValue
{
    qint64 rowId = 0;
    std::uint16_t code = 0;
};
DbResult<QList<FilledAlarmValue>> filledAlarmValues(Database &database, const UnitKey &unit);
// Empties QueryValue of the row `rowId` (one of filledAlarmValues()).
DbResult<int> clearQueryValueAt(Database &database, qint64 rowId);

// SelectFlag of all rows of one unit and class ("Select all" / "Cancel").
DbResult<int> setSelectFlags(Database &database, const QString &unitName, const QString &paramClass,
                             bool selected);

// AlarmEnable of all rows of one unit and class ("All enable").
DbResult<int> setAlarmEnables(Database &database, const QString &unitName, const QString &paramClass,
                              bool enabled);

// Empties QueryValue of all rows of one unit and class ("Clear").
DbResult<int> clearQueryValues(Database &database, const QString &unitName, const QString &paramClass);

// One parameter row by its key texts as stored (the parameter pages edit rows they have read).
struct ParamRowKey
{
    QString devNum;
    QString subDevNum;
    QString paramCode;
};

// The columns of a parameter row that the parameter pages edit in place.
enum class ParamCell { ParamName, QueryValue, SetValue, SelectFlag, AlarmEnable };

// Writes one cell of one row: text columns as text, the two yes/no columns as 1 or 0. Rows
// changed: 0 when the row is gone.
DbResult<int> setParamCell(Database &database, const ParamRowKey &row, ParamCell cell, const QVariant &value);

} // namespace rm
