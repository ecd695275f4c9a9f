/*
 * Builds the units of a site. It checks the unit numbers first, then writes Tab_DevInfo rows
 * through insertUnit and fills each unit's parameter rows by copying a template table in one
 * statement. Every public function runs its work through inScope, which opens a transaction, runs
 * the work and commits only when the work succeeded. createSite and createOpticalUnits call the
 * per-unit functions from inside their own scope, so the outer commit covers all of their units.
 * Results count only the copied parameter rows, never the Tab_DevInfo rows.
 */
#include "store/unit_creation.h"

#include "store/bound_text.h"
#include "store/database.h"
#include "store/store_keys.h"
#include "store/transaction.h"

namespace rm {

namespace {

// Chooses the template in copyTemplate: Main for the site's own unit, and Remote for both attached
// and optical units.
enum class UnitTemplate { Main, Remote };

// Only the message member is filled; the other two stay empty. It is returned before any scope
// opens, so a range error writes nothing.
DbError rangeError(const QString &what)
{
    return DbError{{}, what, {}};
}

// One insert ... select copies the whole template with the unit's keys in place of the
// placeholders, in the template's row order. The table name is one of two fixed names.
DbResult<int> copyTemplate(Database &database, UnitTemplate source, const QString &devNum,
                           const QString &subDevNum, const QString &unitName)
{
    static const QString columns = QStringLiteral(
        "ParamClass, ParamCode, ParamName, ParamDataType, ParamUnit, Scale, Min, Max, ReadOnly, "
        "WriteOnly, SelectFlag, QueryValue, SetValue, AlarmEnable");
    // Only these two literals reach the statement text through arg; the unit's keys and name are
    // bound, never spliced in.
    const QString table =
        source == UnitTemplate::Main ? QStringLiteral("Tab_NearAllParam") : QStringLiteral("Tab_FarAllParam");
    return rowsChanged(
        database.exec(QStringLiteral("insert into Tab_DevParam (DevNum, SubDevNum, DevName, %1) "
                                     "select ?, ?, ?, %1 from %2 order by rowid")
                          .arg(columns, table),
                      {boundText(devNum), boundText(subDevNum), boundText(unitName)}));
}

// Runs `work` in a transaction scope and commits when it succeeded.
template <typename Work> DbResult<int> inScope(Database &database, Work work)
{
    Transaction scope(database);
    // When the transaction could not begin, its error is returned and the work never runs.
    if (!scope.isActive())
        return *scope.beginError();
    DbResult<int> result = work();
    if (!result)
        return result; // the scope rolls back
    // A failed commit returns its error in place of the row count.
    if (auto failed = scope.commit())
        return *failed;
    return result;
}

} // namespace

QString remoteUnitName(const QString &siteName, int remoteNumber)
{
    // Site Lab with remote 3 gives LabRemote3, with the number in decimal.
    return siteName + QStringLiteral("Remote") + QString::number(remoteNumber);
}

QString opticalUnitName(const QString &siteName, int port, int index)
{
    // Port and index are written one after the other in decimal: site Lab, port 2, unit 11 gives
    // LabRemote211.
    return siteName + QStringLiteral("Remote") + QString::number(port) + QString::number(index);
}

std::optional<std::uint8_t> opticalDeviceNumber(int port, int index)
{
    // An index of at most 15 keeps the number below 16 * (port + 1). Port 2, unit 1 gives 33; port
    // 4, unit 15 gives 79, the largest, which fits in a byte.
    if (port < 1 || port > OpticalPortCount || index < 1 || index > MaxUnitsPerPort)
        return std::nullopt;
    return static_cast<std::uint8_t>(16 * port + index);
}

DbResult<int> createMainUnitParams(Database &database, const QString &devNum, const QString &siteName)
{
    return inScope(database, [&] {
        return copyTemplate(database, UnitTemplate::Main, devNum, deviceNumberText(0), siteName);
    });
}

DbResult<int> createRemoteUnitParams(Database &database, const QString &devNum, const QString &siteName,
                                     int remoteNumber)
{
    if (remoteNumber < 1 || remoteNumber > MaxRemoteUnits)
        return rangeError(
            QStringLiteral("Remote unit number %1 is outside 1..%2.").arg(remoteNumber).arg(MaxRemoteUnits));
    return inScope(database, [&] {
        return copyTemplate(database, UnitTemplate::Remote, devNum,
                            deviceNumberText(static_cast<std::uint8_t>(remoteNumber)),
                            remoteUnitName(siteName, remoteNumber));
    });
}

DbResult<int> createOpticalUnitParams(Database &database, const QString &devNum, const QString &siteName,
                                      int port, int index)
{
    const auto device = opticalDeviceNumber(port, index);
    if (!device)
        return rangeError(QStringLiteral("Optical port %1 unit %2 is outside ports 1..%3, units 1..%4.")
                              .arg(port)
                              .arg(index)
                              .arg(OpticalPortCount)
                              .arg(MaxUnitsPerPort));
    return inScope(database, [&] {
        return copyTemplate(database, UnitTemplate::Remote, devNum, deviceNumberText(*device),
                            opticalUnitName(siteName, port, index));
    });
}

DbResult<int> createSite(Database &database, const UnitRecord &site)
{
    // A farNum of 0 is allowed and makes the main unit alone.
    if (site.farNum < 0 || site.farNum > MaxRemoteUnits)
        return rangeError(QStringLiteral("The remote unit number %1 is outside 0..%2.")
                              .arg(site.farNum)
                              .arg(MaxRemoteUnits));
    return inScope(database, [&]() -> DbResult<int> {
        // All Tab_DevInfo rows come first. For farNum 2 they are 00, 01 and 02, each a copy of
        // site with only SubDevNum changed; the parameter rows follow.
        for (int k = 0; k <= site.farNum; ++k) {
            UnitRecord unit = site;
            unit.subDevNum = deviceNumberText(static_cast<std::uint8_t>(k));
            if (auto inserted = insertUnit(database, unit); !inserted)
                return inserted.error();
        }
        // A failure at any step returns early, so the outer scope commits none of the rows written
        // before it.
        auto made = createMainUnitParams(database, site.devNum, site.devName);
        if (!made)
            return made;
        int rows = made.value();
        for (int k = 1; k <= site.farNum; ++k) {
            auto remote = createRemoteUnitParams(database, site.devNum, site.devName, k);
            if (!remote)
                return remote;
            rows += remote.value();
        }
        return rows;
    });
}

DbResult<int> createOpticalUnits(Database &database, const QString &devNum, const QString &siteName, int port,
                                 int count)
{
    // A count of 0 is checked as unit 1 so that the port is still validated; it then writes
    // nothing and gives 0. A count above 15 fails because its last unit would fall outside the
    // port.
    if (count < 0 || !opticalDeviceNumber(port, count == 0 ? 1 : count))
        return rangeError(QStringLiteral("Optical port %1 with %2 units is outside ports 1..%3, units 0..%4.")
                              .arg(port)
                              .arg(count)
                              .arg(OpticalPortCount)
                              .arg(MaxUnitsPerPort));
    return inScope(database, [&]() -> DbResult<int> {
        int rows = 0;
        for (int m = 1; m <= count; ++m) {
            // A fresh record: every other text is empty, Col and Row are unset, and FarNum is 0.
            UnitRecord unit;
            unit.devName = siteName;
            unit.devNum = devNum;
            // m lies in 1..count, which was checked above, so the optional always holds a value.
            unit.subDevNum = deviceNumberText(*opticalDeviceNumber(port, m));
            if (auto inserted = insertUnit(database, unit); !inserted)
                return inserted.error();
            auto made = createOpticalUnitParams(database, devNum, siteName, port, m);
            if (!made)
                return made;
            rows += made.value();
        }
        return rows;
    });
}

} // namespace rm
