#include "store/unit_statements.h"

#include "store/bound_text.h"
#include "store/database.h"
#include "store/store_schema.h"

#include <QHash>

namespace rm {

namespace {

QVariant stateText(ConnectState state)
{
    return QString(state == ConnectState::Connected ? ConnectedText : DisconnectedText);
}

QVariant optionalInt(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

DbResult<std::optional<Row>> findUnit(Database &database, const UnitKey &unit)
{
    return firstRow(database.exec(QStringLiteral("select * from Tab_DevInfo where DevNum=? and SubDevNum=?"),
                                  {boundText(unit.devNum), boundText(unit.subDevNum)}));
}

DbResult<std::optional<UnitNames>> findUnitNames(Database &database, const UnitKey &unit)
{
    auto rows = database.exec(
        QStringLiteral("select DevName, DevNum, SubDevNum from Tab_DevInfo where DevNum=? and SubDevNum=?"),
        {boundText(unit.devNum), boundText(unit.subDevNum)});
    if (!rows)
        return rows.error();
    if (rows->isEmpty())
        return std::optional<UnitNames>();
    const Row &row = rows->at(0);
    return std::optional<UnitNames>(
        UnitNames{row.text(u"DevName"), row.text(u"DevNum"), row.text(u"SubDevNum")});
}

DbResult<Rows> siteUnits(Database &database, const QString &devNum)
{
    return database.exec(QStringLiteral("select * from Tab_DevInfo where DevNum=? order by rowid"),
                         {boundText(devNum)});
}

DbResult<Rows> siteAlarmStates(Database &database, const QString &devNum)
{
    return database.exec(QStringLiteral("select SubDevNum, AlarmStatus from Tab_DevInfo where DevNum=? order by rowid"),
                         {boundText(devNum)});
}

DbResult<Rows> mainUnits(Database &database)
{
    return database.exec(QStringLiteral("select * from Tab_DevInfo where SubDevNum='00' order by rowid"));
}

DbResult<int> markUnitConnected(Database &database, const UnitKey &unit, const QString &ipAddress)
{
    // Every frame on the network marks its unit; a unit marked so already (the usual case) is not
    // written again: its row and both address indexes would otherwise be rewritten per report.
    // The address is compared exactly, so that any change of its text is stored.
    const QVariant ip = boundText(ipAddress);
    const QVariant connected = stateText(ConnectState::Connected);
    return rowsChanged(database.exec(
        QStringLiteral("update Tab_DevInfo set IPAddress=?, ConnectStatus=? where DevNum=? and SubDevNum=? "
                       "and (IPAddress is not ? collate binary or ConnectStatus is not ?)"),
        {ip, connected, boundText(unit.devNum), boundText(unit.subDevNum), ip, connected}));
}

DbResult<int> markAllUnits(Database &database, ConnectState state)
{
    // Rows already in that state are left alone: a mark that changes nothing writes nothing.
    return rowsChanged(
        database.exec(QStringLiteral("update Tab_DevInfo set ConnectStatus=? where ConnectStatus is not ?"),
                      {stateText(state), stateText(state)}));
}

DbResult<int> markUnitsAt(Database &database, const QString &ipAddress, ConnectState state)
{
    // Every datagram marks its sender's units: when they are marked already (the usual case)
    // nothing is written, so the mark costs no disk sync of its own. ConnectStatus is never NULL,
    // so "not this state" is "below it" or "above it": two ranges of the index on (IPAddress,
    // ConnectStatus), both empty in the usual case, however many units share the address.
    //
    // Whether there is anything to mark is asked first, by one read of those two ranges: an
    // update that may change several rows costs the engine a table of their row ids even when it
    // finds none, and this runs for every datagram.
    const QVariant ip = boundText(ipAddress);
    const QVariant stateValue = stateText(state);
    auto unmarked = database.exec(
        QStringLiteral("select exists (select 1 from Tab_DevInfo where IPAddress=?1 and ConnectStatus<?2) "
                       "or exists (select 1 from Tab_DevInfo where IPAddress=?1 and ConnectStatus>?2)"),
        {ip, stateValue});
    if (!unmarked)
        return unmarked.error();
    if (unmarked->isEmpty() || unmarked->at(0).value(0).toInt() == 0)
        return 0;
    int marked = 0;
    for (const QString &sql : {QStringLiteral("update Tab_DevInfo set ConnectStatus=? where IPAddress=? and ConnectStatus<?"),
                               QStringLiteral("update Tab_DevInfo set ConnectStatus=? where IPAddress=? and ConnectStatus>?")}) {
        auto result = rowsChanged(database.exec(sql, {stateValue, ip, stateValue}));
        if (!result)
            return result;
        marked += result.value();
    }
    return marked;
}

DbResult<int> setAlarmColumn(Database &database, const UnitKey &unit, std::uint16_t code,
                             const QString &status)
{
    const auto column = alarmColumnName(code);
    if (!column) {
        return DbError{{},
                       QStringLiteral("Tab_DevInfo has no alarm column for the object code %1.")
                           .arg(objectCodeText(code)),
                       {}};
    }
    // The column name comes from the fixed list of alarm columns, never from outside input; the
    // statements are built once, so that their texts are not made anew for every alarm.
    static const std::array<QString, AlarmColumnCount> statements = [] {
        std::array<QString, AlarmColumnCount> texts;
        for (int i = 0; i < AlarmColumnCount; ++i)
            texts[std::size_t(i)] = QStringLiteral("update Tab_DevInfo set %1=? where DevNum=? and SubDevNum=?")
                                        .arg(*alarmColumnName(std::uint16_t(FirstAlarmCode + i)));
        return texts;
    }();
    return rowsChanged(database.exec(statements[std::size_t(code - FirstAlarmCode)],
                                     {boundText(status), boundText(unit.devNum), boundText(unit.subDevNum)}));
}

namespace {

// The update of the alarm columns: either of those named by `columns` (bit i: the column of
// alarm FirstAlarmCode + i), their values bound in that order and then the unit's key, or of
// every column, a NULL bound for one that keeps its value. Column names from the fixed list only.
// The texts of the combinations met are kept (a few in practice: the alarms a unit reports);
// beyond a bound, and for none, every column.
struct AlarmColumnsUpdate {
    const QString &sql;
    bool everyColumn;
};

AlarmColumnsUpdate alarmColumnsUpdate(std::uint64_t columns)
{
    thread_local QHash<std::uint64_t, QString> kept;
    constexpr qsizetype MaxKept = 64;
    thread_local const QString everyColumn = [] {
        QStringList sets;
        sets.reserve(AlarmColumnCount);
        for (int i = 0; i < AlarmColumnCount; ++i) {
            const QString column = *alarmColumnName(std::uint16_t(FirstAlarmCode + i));
            sets.append(QStringLiteral("%1=coalesce(?%2, %1)").arg(column).arg(i + 1));
        }
        return QStringLiteral("update Tab_DevInfo set %1 where DevNum=?%2 and SubDevNum=?%3")
            .arg(sets.join(QStringLiteral(", ")))
            .arg(AlarmColumnCount + 1)
            .arg(AlarmColumnCount + 2);
    }();
    if (columns == 0)
        return {everyColumn, true};
    if (const auto found = kept.constFind(columns); found != kept.cend())
        return {*found, false};
    if (kept.size() >= MaxKept)
        return {everyColumn, true};
    QStringList sets;
    for (int i = 0; i < AlarmColumnCount; ++i) {
        if (columns & (std::uint64_t(1) << i))
            sets.append(*alarmColumnName(std::uint16_t(FirstAlarmCode + i)) + QStringLiteral("=?"));
    }
    return {*kept.insert(columns, QStringLiteral("update Tab_DevInfo set %1 where DevNum=? and SubDevNum=?")
                                      .arg(sets.join(QStringLiteral(", ")))),
            false};
}

} // namespace

DbResult<int> setAlarmColumns(Database &database, const UnitKey &unit, const AlarmColumnValues &statuses)
{
    // Only the columns given are written: the engine then neither binds nor tests the others.
    std::uint64_t columns = 0;
    for (int i = 0; i < AlarmColumnCount; ++i) {
        if (!statuses[std::size_t(i)].isNull())
            columns |= std::uint64_t(1) << i;
    }
    const AlarmColumnsUpdate update = alarmColumnsUpdate(columns);
    QVariantList bindings;
    bindings.reserve(AlarmColumnCount + 2);
    for (const QString &status : statuses) {
        if (!status.isNull())
            bindings.append(QVariant(status));
        else if (update.everyColumn)
            bindings.append(QVariant());
    }
    bindings.append(boundText(unit.devNum));
    bindings.append(boundText(unit.subDevNum));
    return rowsChanged(database.exec(update.sql, bindings));
}

const QString &alarmColumnList()
{
    static const QString list = [] {
        QStringList names;
        names.reserve(AlarmColumnCount);
        for (int code = FirstAlarmCode; code <= LastAlarmCode; ++code)
            names.append(*alarmColumnName(static_cast<std::uint16_t>(code)));
        return names.join(QStringLiteral(", "));
    }();
    return list;
}

DbResult<std::optional<QStringList>> alarmColumns(Database &database, const UnitKey &unit)
{
    // Built once: the same text every call, so the statement is prepared once.
    static const QString sql =
        QStringLiteral("select %1 from Tab_DevInfo where DevNum=? and SubDevNum=?").arg(alarmColumnList());
    auto rows = database.exec(sql, {boundText(unit.devNum), boundText(unit.subDevNum)});
    if (!rows)
        return rows.error();
    if (rows->isEmpty())
        return std::optional<QStringList>();
    const Row &row = rows->at(0);
    QStringList values;
    values.reserve(AlarmColumnCount);
    for (int i = 0; i < AlarmColumnCount; ++i) {
        const QVariant value = row.value(i);
        values.append(value.isNull() ? QString() : value.toString());
    }
    return std::optional<QStringList>(std::move(values));
}

DbResult<int> setAlarmStatus(Database &database, const UnitKey &unit, const QString &status)
{
    return rowsChanged(
        database.exec(QStringLiteral("update Tab_DevInfo set AlarmStatus=? where DevNum=? and SubDevNum=?"),
                      {boundText(status), boundText(unit.devNum), boundText(unit.subDevNum)}));
}

DbResult<int> insertUnit(Database &database, const UnitRecord &unit)
{
    return rowsChanged(database.exec(
        QStringLiteral("insert into Tab_DevInfo (DevName, DevNum, SubDevNum, DevType, DevTel, Area, "
                       "Location, BuildTime, IPAddress, IPPort, Col, Row, FarNum) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {boundText(unit.devName), boundText(unit.devNum), boundText(unit.subDevNum), boundText(unit.devType),
         boundText(unit.devTel), boundText(unit.area), boundText(unit.location), boundText(unit.buildTime),
         boundText(unit.ipAddress), boundText(unit.ipPort), optionalInt(unit.col), optionalInt(unit.row),
         unit.farNum}));
}

} // namespace rm
