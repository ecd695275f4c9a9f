#pragma once
// What the site map shows, read from the store in one statement per refresh: for every cell of
// the 10 x 20 grid the site stored there (number, name, connection text and alarm flag). Painting
// reads this snapshot, never the database, so a paint costs no statement and the whole map is
// rebuilt from one read.
//
// No widgets here: the map widget, the page and the benchmark share it.
// Thread: the thread that owns the Database.

#include "store/db_result.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace rm {

class Database;

inline constexpr int SiteMapColumns = 10;
inline constexpr int SiteMapRows = 20;

// Colours of the map (RGB).
inline const QColor MapBackgroundColour(246, 246, 246);
inline const QColor SelectedCellColour(189, 213, 238);
inline const QColor AlarmDotColour(255, 0, 0);
inline const QColor NormalDotColour(0, 166, 0);

// One occupied cell.
struct SiteMapCell
{
    QString devNum;        // as stored
    QString devName;
    QString connectStatus; // ConnectStatus of the site's main unit, as stored
    bool alarm = false;    // the site's alarm flag (countsForSiteAlarm)
};

// The grid's cells, row-major; an empty optional is an empty cell.
struct SiteMapSnapshot
{
    std::array<std::optional<SiteMapCell>, SiteMapColumns * SiteMapRows> cells;
    int siteCount = 0;      // sites placed in the grid
    int leftOff = 0;        // main rows without a usable cell (none, outside, or taken)

    const std::optional<SiteMapCell> &at(int column, int row) const
    {
        return cells[static_cast<std::size_t>(row * SiteMapColumns + column)];
    }
    static bool inside(int column, int row)
    {
        return column >= 0 && column < SiteMapColumns && row >= 0 && row < SiteMapRows;
    }
};

// Reads the map: one statement over Tab_DevInfo. A main unit row (SubDevNum "00") whose Col/Row
// is missing or outside the grid, or whose cell an earlier site took, is left off and counted.
DbResult<SiteMapSnapshot> readSiteMap(Database &database);

// The text a cell of the grid holds: five spaces and the site number; empty for an empty cell.
QString siteCellText(const QString &devNum);

// Whether the unit of device number `deviceNumber` (16p + k) counts towards its site's alarm
// flag: the main unit (0) always does; a remote unit k = 1..OpCount[p] on optical port p = 1..4
// does (the site's own counts, at most 15 a port); no other number does.
bool countsForSiteAlarm(const std::array<int, 4> &opCount, int deviceNumber);

// The status dot's fill for a site: red in alarm, green otherwise; on the network link grey
// (`disconnectedColour`, the button shadow colour) for "Disconnected", and no fill (only the
// outline) for any other text than "Connected". `networkLink`: CommStyle is the network link.
std::optional<QColor> statusDotColour(bool networkLink, const QString &connectStatus, bool alarm,
                                      const QColor &disconnectedColour);

} // namespace rm
