#pragma once
// Creating units from the parameter templates. A new unit gets one Tab_DevParam row per row of
// its template (Tab_NearAllParam for a main unit, Tab_FarAllParam for a remote unit), with the
// unit's DevNum, SubDevNum and unit name in place of the template's placeholders; every other
// column is copied as it is. The templates themselves are never changed.
//
// Units and their names, for a site named N with site number S:
//   main unit                          SubDevNum "00"                 unit name N
//   remote unit k (1..16) attached     SubDevNum hex of k ("02")      N + "Remote" + k  (NRemote2)
//   unit m (1..15) on optical port p   SubDevNum hex of 16p + m ("21") N + "Remote" + p + m
//                                                                     (NRemote21)
// Each function runs in one transaction scope (transaction.h): all of its rows or none.

#include "store/db_result.h"
#include "store/unit_statements.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace rm {

class Database;

inline constexpr int MaxRemoteUnits = 16;  // remote units attached directly: 1..16
inline constexpr int OpticalPortCount = 4; // optical ports 1..4
inline constexpr int MaxUnitsPerPort = 15; // units per port: 1..15 (16p + m stays in port p)

QString remoteUnitName(const QString &siteName, int remoteNumber);
QString opticalUnitName(const QString &siteName, int port, int index);
// 16 * port + index; std::nullopt outside the ranges above.
std::optional<std::uint8_t> opticalDeviceNumber(int port, int index);

// Parameter rows of one unit. The result is the number of rows made. Out-of-range numbers are
// an error and make nothing; so does a unit that has its rows already.
DbResult<int> createMainUnitParams(Database &database, const QString &devNum, const QString &siteName);
DbResult<int> createRemoteUnitParams(Database &database, const QString &devNum, const QString &siteName,
                                     int remoteNumber);
DbResult<int> createOpticalUnitParams(Database &database, const QString &devNum, const QString &siteName,
                                      int port, int index);

// A whole site as the site editor saves it: the Tab_DevInfo rows of the main unit ("00") and of
// the remote units 1..site.farNum, all with the site's columns, then the parameter rows of each.
// `site.subDevNum` is ignored. The result is the number of parameter rows made.
DbResult<int> createSite(Database &database, const UnitRecord &site);

// The units 1..count of optical port `port` after a remote-unit initialisation: per unit a
// Tab_DevInfo row holding DevName, DevNum and SubDevNum, and its parameter rows. The result is
// the number of parameter rows made.
DbResult<int> createOpticalUnits(Database &database, const QString &devNum, const QString &siteName, int port,
                                 int count);

} // namespace rm
