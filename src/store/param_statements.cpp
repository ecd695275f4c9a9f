/*
 * Runs the statements on Tab_DevParam, the table of each unit's parameter rows. It reads a unit's
 * rows by its name (DevName) or by its DevNum and SubDevNum key, writes single cells, and empties
 * the alarm-status values a report replaces. Each function runs one statement through
 * Database::exec with its values bound, and returns the rows, an optional first row, or the int
 * result of rowsChanged. clearAlarmQueryValues, filledAlarmValues and clearQueryValueAt select the
 * same alarm rows, so a caller can empty them all at once or only those it does not set again.
 */
#include "store/param_statements.h"

#include "store/bound_text.h"
#include "store/database.h"
#include "store/store_schema.h"

namespace rm {

DbResult<Rows> unitParams(Database &database, const QString &unitName, const QString &paramClass)
{
    return database.exec(
        QStringLiteral("select * from Tab_DevParam where DevName=? and ParamClass=? order by ParamCode"),
        {boundText(unitName), boundText(paramClass)});
}

// The columns are named here rather than taken with a star, so their order in each row is the
// order written in this statement.
DbResult<Rows> unitPageRows(Database &database, const QString &unitName)
{
    return database.exec(QStringLiteral("select DevNum, SubDevNum, ParamClass, ParamCode, ParamName, ParamDataType, "
                                        "ParamUnit, Scale, ReadOnly, SelectFlag, QueryValue, SetValue, AlarmEnable "
                                        "from Tab_DevParam where DevName=? order by ParamCode"),
                         {boundText(unitName)});
}

// SelectFlag holds 1 or 0 as written by setSelectFlags and setParamCell; only the rows marked 1
// are returned.
DbResult<Rows> selectedUnitParams(Database &database, const QString &unitName, const QString &paramClass)
{
    return database.exec(QStringLiteral("select * from Tab_DevParam where DevName=? and ParamClass=? "
                                        "and SelectFlag<>0 order by ParamCode"),
                         {boundText(unitName), boundText(paramClass)});
}

// The code goes through objectCodeText, as in every lookup by code here, so it matches the stored
// text of ParamCode; firstRow leaves the optional empty when no row matches.
DbResult<std::optional<Row>> findParam(Database &database, const UnitKey &unit, std::uint16_t code)
{
    return firstRow(database.exec(
        QStringLiteral("select * from Tab_DevParam where DevNum=? and SubDevNum=? and ParamCode=?"),
        {boundText(unit.devNum), boundText(unit.subDevNum), objectCodeText(code)}));
}

// Several rows of one name may carry the code; ordering by rowid makes the lowest rowid the one
// returned, every time.
DbResult<std::optional<Row>> findParam(Database &database, const QString &unitName, std::uint16_t code)
{
    return firstRow(database.exec(
        QStringLiteral("select * from Tab_DevParam where DevName=? and ParamCode=? order by rowid"),
        {boundText(unitName), objectCodeText(code)}));
}

// The rowid is returned so that later writes (setQueryValueAt) reach the row directly, without
// repeating the three-key lookup.
DbResult<std::optional<ParamRowName>> findParamRow(Database &database, const UnitKey &unit, std::uint16_t code)
{
    auto rows = database.exec(
        QStringLiteral("select rowid, ParamName from Tab_DevParam where DevNum=? and SubDevNum=? and ParamCode=?"),
        {boundText(unit.devNum), boundText(unit.subDevNum), objectCodeText(code)});
    if (!rows)
        return rows.error();
    // No row for the code is a success without a value, so the caller can tell a parameter the
    // unit lacks from a failed read.
    if (rows->isEmpty())
        return std::optional<ParamRowName>();
    const Row &row = rows->at(0);
    // rowid is read by position, column 0, and the name by its column name.
    return std::optional<ParamRowName>(ParamRowName{row.value(0).toLongLong(), row.text(u"ParamName")});
}

// The rowid comes from findParamRow or filledAlarmValues in the same handling; a rowid no row has
// changes nothing.
DbResult<int> setQueryValueAt(Database &database, qint64 rowId, const QString &text)
{
    return rowsChanged(database.exec(QStringLiteral("update Tab_DevParam set QueryValue=? where rowid=?"),
                                     {boundText(text), rowId}));
}

DbResult<int> setQueryValue(Database &database, const UnitKey &unit, std::uint16_t code, const QString &text)
{
    return rowsChanged(database.exec(
        QStringLiteral("update Tab_DevParam set QueryValue=? where DevNum=? and SubDevNum=? and ParamCode=?"),
        {boundText(text), boundText(unit.devNum), boundText(unit.subDevNum), objectCodeText(code)}));
}

// The answer handling writes an alarm enable object here, under the 0x03xx code of its alarm's
// status row.
DbResult<int> setSetValue(Database &database, const UnitKey &unit, std::uint16_t code, const QString &text)
{
    return rowsChanged(database.exec(
        QStringLiteral("update Tab_DevParam set SetValue=? where DevNum=? and SubDevNum=? and ParamCode=?"),
        {boundText(text), boundText(unit.devNum), boundText(unit.subDevNum), objectCodeText(code)}));
}

DbResult<int> clearAlarmQueryValues(Database &database, const UnitKey &unit)
{
    // Values that are empty already are left alone: a report usually changes a few of the
    // unit's alarm values, and every row written is a page in the report's commit. The class and
    // the test of the value are written as the partial index Tab_DevParam_AlarmValues has them
    // (not bound), and the index is named: the engine would otherwise choose the index of the
    // unit's class rows (more columns, no statistics) and read all the unit's alarm rows.
    static const QString sql =
        QStringLiteral("update Tab_DevParam indexed by Tab_DevParam_AlarmValues set QueryValue='' "
                       "where DevNum=? and SubDevNum=? and ParamClass='%1' and QueryValue<>''")
            .arg(QString(AlarmStatusClass));
    return rowsChanged(database.exec(sql, {boundText(unit.devNum), boundText(unit.subDevNum)}));
}

DbResult<QList<FilledAlarmValue>> filledAlarmValues(Database &database, const UnitKey &unit)
{
    // The same rows, and the same index, as clearAlarmQueryValues().
    static const QString sql =
        QStringLiteral("select rowid, ParamCode from Tab_DevParam indexed by Tab_DevParam_AlarmValues "
                       "where DevNum=? and SubDevNum=? and ParamClass='%1' and QueryValue<>''")
            .arg(QString(AlarmStatusClass));
    auto rows = database.exec(sql, {boundText(unit.devNum), boundText(unit.subDevNum)});
    if (!rows)
        return rows.error();
    QList<FilledAlarmValue> filled;
    filled.reserve(rows->size());
    for (const Row &row : *rows) {
        bool isCode = false;
        // ParamCode is stored as hex text: "0310" gives 0x0310 (784), while text that is not hex
        // sets isCode false.
        const uint code = row.value(1).toString().toUInt(&isCode, 16);
        // A code that is not four hex digits is no alarm of any report: 0 is never reported.
        filled.append(FilledAlarmValue{row.value(0).toLongLong(), isCode && code <= 0xFFFF ? std::uint16_t(code) : std::uint16_t(0)});
    }
    return filled;
}

DbResult<int> clearQueryValueAt(Database &database, qint64 rowId)
{
    return rowsChanged(database.exec(QStringLiteral("update Tab_DevParam set QueryValue='' where rowid=?"), {rowId}));
}

// The bool is bound as 1 or 0, the form selectedUnitParams tests with SelectFlag<>0.
DbResult<int> setSelectFlags(Database &database, const QString &unitName, const QString &paramClass,
                             bool selected)
{
    return rowsChanged(
        database.exec(QStringLiteral("update Tab_DevParam set SelectFlag=? where DevName=? and ParamClass=?"),
                      {selected ? 1 : 0, boundText(unitName), boundText(paramClass)}));
}

DbResult<int> setAlarmEnables(Database &database, const QString &unitName, const QString &paramClass,
                              bool enabled)
{
    return rowsChanged(database.exec(
        QStringLiteral("update Tab_DevParam set AlarmEnable=? where DevName=? and ParamClass=?"),
        {enabled ? 1 : 0, boundText(unitName), boundText(paramClass)}));
}

DbResult<int> clearQueryValues(Database &database, const QString &unitName, const QString &paramClass)
{
    return rowsChanged(database.exec(
        QStringLiteral("update Tab_DevParam set QueryValue='' where DevName=? and ParamClass=?"),
        {boundText(unitName), boundText(paramClass)}));
}

DbResult<int> setParamCell(Database &database, const ParamRowKey &row, ParamCell cell, const QVariant &value)
{
    // Column names from this fixed table only, never from outside input.
    QString column;
    // The switch covers each ParamCell value, and each case maps it to a fixed column name.
    switch (cell) {
    case ParamCell::ParamName: column = QStringLiteral("ParamName"); break;
    case ParamCell::QueryValue: column = QStringLiteral("QueryValue"); break;
    case ParamCell::SetValue: column = QStringLiteral("SetValue"); break;
    case ParamCell::SelectFlag: column = QStringLiteral("SelectFlag"); break;
    case ParamCell::AlarmEnable: column = QStringLiteral("AlarmEnable"); break;
    }
    // The two flag cells are bound as 1 or 0, like setSelectFlags and setAlarmEnables; every other
    // cell is bound as text.
    const bool flag = cell == ParamCell::SelectFlag || cell == ParamCell::AlarmEnable;
    const QVariant bound = flag ? QVariant(value.toBool() ? 1 : 0) : boundText(value.toString());
    // Only the column name is put into the statement text, because SQL cannot bind a column name
    // as a parameter; the values and the row key are bound.
    return rowsChanged(database.exec(
        QStringLiteral("update Tab_DevParam set %1=? where DevNum=? and SubDevNum=? and ParamCode=?")
            .arg(column),
        {bound, boundText(row.devNum), boundText(row.subDevNum), boundText(row.paramCode)}));
}

} // namespace rm
