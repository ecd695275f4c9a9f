#pragma once
// The demonstration sites: twelve sites at 127.0.0.10 + i, port 5000, five a row on every other
// row and column of the map, three with remote units on their optical ports. Made as the site
// editor and the remote-unit initialisation make sites (createSite, createOpticalUnits). Used by
// make-demo-sites (./run.sh --demo) and by the screenshot of the demo map.
//
// Header only, so both programs build it without a library of their own.
// Thread: the thread that owns the Database.

#include "store/database.h"
#include "store/store_keys.h"
#include "store/transaction.h"
#include "store/unit_creation.h"
#include "store/unit_statements.h"

#include <QString>

#include <array>
#include <optional>

namespace rm::demo {

struct DemoSite
{
    const char *name;
    const char *type;
    std::array<int, 4> optical; // remote units on optical ports 1..4
};

inline constexpr DemoSite Sites[] = {
    {"North Ridge", "Band selective repeater", {0, 0, 0, 0}},
    {"Harbour", "Channel selective repeater ", {0, 0, 0, 0}},
    {"Old Mill", "Fiber optic local unit", {2, 0, 1, 0}},
    {"Station Road", "Band selective repeater", {0, 0, 0, 0}},
    {"Hilltop", "Channel selective repeater ", {0, 0, 0, 0}},
    {"Riverside", "Fiber optic local unit", {1, 1, 0, 0}},
    {"Quarry", "Band selective repeater", {0, 0, 0, 0}},
    {"Airfield", "Band selective repeater", {0, 0, 0, 0}},
    {"Lighthouse", "Fiber optic local unit", {3, 0, 0, 0}},
    {"Market Square", "Channel selective repeater ", {0, 0, 0, 0}},
    {"Forest Gate", "Band selective repeater", {0, 0, 0, 0}},
    {"Dam", "Band selective repeater", {0, 0, 0, 0}},
};
inline constexpr int SiteCount = static_cast<int>(sizeof Sites / sizeof Sites[0]);
inline constexpr quint32 FirstSiteNumber = 0x00A00001;

inline const DemoSite &demoSite(int index)
{
    return Sites[index % SiteCount];
}

// The site editor's record of demonstration site `index` (0 ..).
inline UnitRecord demoSiteRecord(int index, const QString &buildTime)
{
    const DemoSite &demo = demoSite(index);
    UnitRecord site;
    site.devName = QString::fromLatin1(demo.name);
    if (index >= SiteCount)
        site.devName += QStringLiteral(" %1").arg(index / SiteCount + 1);
    site.devNum = siteNumberText(FirstSiteNumber + static_cast<quint32>(index));
    site.devType = QString::fromLatin1(demo.type);
    site.area = QStringLiteral("Demo");
    site.buildTime = buildTime;
    site.ipAddress = QStringLiteral("127.0.0.%1").arg(10 + index);
    site.ipPort = QStringLiteral("5000");
    site.col = (index % 5) * 2;
    site.row = (index / 5) * 2;
    return site;
}

// Stores demonstration site `index` with its optical units and their counts, in one
// transaction.
inline std::optional<DbError> makeDemoSite(Database &database, int index, const QString &buildTime)
{
    const DemoSite &demo = demoSite(index);
    const UnitRecord site = demoSiteRecord(index, buildTime);
    Transaction scope(database);
    if (!scope.isActive())
        return scope.beginError();
    if (auto made = createSite(database, site); !made)
        return made.error();
    for (int port = 1; port <= OpticalPortCount; ++port) {
        if (auto made = createOpticalUnits(database, site.devNum, site.devName, port, demo.optical[port - 1]); !made)
            return made.error();
    }
    auto counted = database.exec(QStringLiteral("update Tab_DevInfo set Op1SubDevNum=?, Op2SubDevNum=?, "
                                                "Op3SubDevNum=?, Op4SubDevNum=? where DevNum=?"),
                                 {demo.optical[0], demo.optical[1], demo.optical[2], demo.optical[3], site.devNum});
    if (!counted)
        return counted.error();
    return scope.commit();
}

} // namespace rm::demo
