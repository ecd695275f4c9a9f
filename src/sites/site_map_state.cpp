#include "sites/site_map_state.h"

#include "store/database.h"
#include "store/store_keys.h"
#include "store/store_schema.h"
#include "store/unit_creation.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <vector>

namespace rm {

namespace {

// Main units carry the cells; of the other units only those in alarm matter for the flag, so the
// one statement reads nothing else. The alarm text is this station's own constant, written into
// the statement (compared byte for byte: AlarmStatus has no collation). Column positions below
// follow this select.
const QString &mapSql()
{
    static const QString sql = QStringLiteral(
        "select DevNum, SubDevNum, DevName, Col, Row, ConnectStatus, AlarmStatus, "
        "Op1SubDevNum, Op2SubDevNum, Op3SubDevNum, Op4SubDevNum from Tab_DevInfo "
        "where SubDevNum='00' or AlarmStatus='%1' order by rowid").arg(AlarmText);
    return sql;
}

enum Column { DevNumAt, SubDevNumAt, DevNameAt, ColAt, RowAt, ConnectAt, AlarmAt, Op1At };

QString textAt(const SteppedRow &row, int index)
{
    return QString::fromUtf8(row.utf8(index));
}

// The connection texts are nearly always one of two: those share one string instead of a copy
// for every cell.
QString connectionTextAt(const SteppedRow &row, int index)
{
    const QByteArrayView text = row.utf8(index);
    static const QString connected(ConnectedText);
    static const QString disconnected(DisconnectedText);
    if (text == QByteArrayView(ConnectedText.data(), ConnectedText.size()))
        return connected;
    if (text == QByteArrayView(DisconnectedText.data(), DisconnectedText.size()))
        return disconnected;
    return QString::fromUtf8(text);
}

bool isAlarmAt(const SteppedRow &row, int index)
{
    return row.utf8(index) == QByteArrayView(AlarmText.data(), AlarmText.size());
}

std::optional<int> integerAt(const SteppedRow &row, int index)
{
    if (const auto stored = row.storedInteger(index)) {
        if (*stored < std::numeric_limits<int>::min() || *stored > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(*stored);
    }
    if (row.isNull(index))
        return std::nullopt;
    bool ok = false;
    const int number = row.value(index).toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// The device number of a SubDevNum text: two hexadecimal digits, in either case, as the store
// writes them ("3A"); std::nullopt for any other text.
std::optional<int> deviceNumberOf(QByteArrayView text)
{
    if (text.size() != 2)
        return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    const int high = digit(text[0]);
    const int low = digit(text[1]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return high * 16 + low;
}

// A site placed in the grid, with what its remote units' alarms are checked against.
struct PlacedSite
{
    std::size_t cell;
    std::array<int, 4> opCount;
};

// A remote unit in alarm, found before its site's cell may be known.
struct RemoteAlarm
{
    QString devNum;
    int deviceNumber;
};

} // namespace

QString siteCellText(const QString &devNum)
{
    return devNum.isEmpty() ? QString() : QStringLiteral("     ") + devNum;
}

bool countsForSiteAlarm(const std::array<int, 4> &opCount, int deviceNumber)
{
    if (deviceNumber == 0)
        return true;
    const int port = deviceNumber / 16;
    const int index = deviceNumber % 16;
    if (port < 1 || port > OpticalPortCount || index < 1)
        return false;
    return index <= std::min(opCount[static_cast<std::size_t>(port - 1)], MaxUnitsPerPort);
}

std::optional<QColor> statusDotColour(bool networkLink, const QString &connectStatus, bool alarm,
                                      const QColor &disconnectedColour)
{
    if (networkLink) {
        if (connectStatus == DisconnectedText)
            return disconnectedColour;
        if (connectStatus != ConnectedText)
            return std::nullopt;
    }
    return alarm ? AlarmDotColour : NormalDotColour;
}

DbResult<SiteMapSnapshot> readSiteMap(Database &database)
{
    // The rows are visited as they are stepped: a refresh copies only the texts its cells show.
    SiteMapSnapshot map;
    std::vector<PlacedSite> placed;
    std::vector<RemoteAlarm> remoteAlarms;
    auto visited = database.forEachRow(mapSql(), {}, [&](const SteppedRow &row) {
        if (row.utf8(SubDevNumAt) != QByteArrayView("00")) {
            // Not a main unit: the statement gave it for its alarm.
            if (const auto number = deviceNumberOf(row.utf8(SubDevNumAt)))
                remoteAlarms.push_back(RemoteAlarm{textAt(row, DevNumAt), *number});
            return;
        }
        const auto column = integerAt(row, ColAt);
        const auto line = integerAt(row, RowAt);
        if (!column || !line || !SiteMapSnapshot::inside(*column, *line)) {
            ++map.leftOff;
            return;
        }
        const auto index = static_cast<std::size_t>(*line * SiteMapColumns + *column);
        auto &cell = map.cells[index];
        if (cell) {
            ++map.leftOff;
            return;
        }
        PlacedSite site{index, {}};
        for (int p = 0; p < 4; ++p)
            site.opCount[static_cast<std::size_t>(p)] = integerAt(row, Op1At + p).value_or(0);
        placed.push_back(site);
        cell = SiteMapCell{textAt(row, DevNumAt), textAt(row, DevNameAt), connectionTextAt(row, ConnectAt),
                           isAlarmAt(row, AlarmAt)};
        ++map.siteCount;
    });
    if (!visited)
        return visited.error();

    if (!remoteAlarms.empty()) {
        // Site numbers match without regard to letter case, as the store's keys do.
        QHash<QString, const PlacedSite *> sites;
        sites.reserve(qsizetype(placed.size()));
        for (const PlacedSite &site : placed)
            sites.insert(map.cells[site.cell]->devNum.toUpper(), &site);
        for (const RemoteAlarm &alarm : remoteAlarms) {
            const PlacedSite *site = sites.value(alarm.devNum.toUpper());
            if (site && countsForSiteAlarm(site->opCount, alarm.deviceNumber))
                map.cells[site->cell]->alarm = true;
        }
    }
    return map;
}

} // namespace rm
