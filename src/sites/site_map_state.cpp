#include "sites/site_map_state.h"

#include "store/database.h"
#include "store/store_keys.h"
#include "store/store_schema.h"
#include "store/unit_creation.h"

#include <QSet>

namespace rm {

namespace {

// Main units carry the cells; of the other units only those in alarm matter for the flag, so the
// one statement reads nothing else. Column positions below follow this select.
const QString MapSql = QStringLiteral(
    "select DevNum, SubDevNum, DevName, Col, Row, ConnectStatus, AlarmStatus, "
    "Op1SubDevNum, Op2SubDevNum, Op3SubDevNum, Op4SubDevNum from Tab_DevInfo "
    "where SubDevNum='00' or AlarmStatus=? order by rowid");

enum Column { DevNumAt, SubDevNumAt, DevNameAt, ColAt, RowAt, ConnectAt, AlarmAt, Op1At };

QString textAt(const Row &row, int index)
{
    const QVariant value = row.value(index);
    return value.isNull() ? QString() : value.toString();
}

std::optional<int> integerAt(const Row &row, int index)
{
    const QVariant value = row.value(index);
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// Keys ignore letter case, as the store's lookups do.
QString unitKey(const QString &devNum, const QString &subDevNum)
{
    return devNum.toUpper() + QLatin1Char('/') + subDevNum.toUpper();
}

} // namespace

QString opticalSubDevNum(int port, int index)
{
    const auto number = opticalDeviceNumber(port, index);
    return number ? deviceNumberText(*number) : QString();
}

QString siteCellText(const QString &devNum)
{
    return devNum.isEmpty() ? QString() : QStringLiteral("     ") + devNum;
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
    auto rows = database.exec(MapSql, {QString(AlarmText)});
    if (!rows)
        return rows.error();

    QSet<QString> unitsInAlarm;
    for (const Row &row : *rows) {
        if (textAt(row, AlarmAt) == AlarmText)
            unitsInAlarm.insert(unitKey(textAt(row, DevNumAt), textAt(row, SubDevNumAt)));
    }

    SiteMapSnapshot map;
    for (const Row &row : *rows) {
        if (textAt(row, SubDevNumAt) != QLatin1String("00"))
            continue;
        const auto column = integerAt(row, ColAt);
        const auto line = integerAt(row, RowAt);
        if (!column || !line || !SiteMapSnapshot::inside(*column, *line)) {
            ++map.leftOff;
            continue;
        }
        auto &cell = map.cells[static_cast<std::size_t>(*line * SiteMapColumns + *column)];
        if (cell) {
            ++map.leftOff;
            continue;
        }
        const QString devNum = textAt(row, DevNumAt);
        std::array<int, 4> opCount{};
        for (int p = 0; p < 4; ++p)
            opCount[static_cast<std::size_t>(p)] = integerAt(row, Op1At + p).value_or(0);
        const bool alarm = siteAlarmFlag(opCount, [&](const QString &subDevNum) {
            return unitsInAlarm.contains(unitKey(devNum, subDevNum));
        });
        cell = SiteMapCell{devNum, textAt(row, DevNameAt), textAt(row, ConnectAt), alarm};
        ++map.siteCount;
    }
    return map;
}

} // namespace rm
