// The tables of the shipped database: the positions the alarm summary depends on, the column
// lists unit creation copies, the defaults new rows get, the connection's settings, and that
// every lookup the station makes is served by an index that ignores letter case.

#include "support/qstring_print.h"
#include "support/store_fixture.h"

#include "store/param_statements.h"
#include "store/store_schema.h"
#include "store/unit_statements.h"
#include "store/user_statements.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace rm {
namespace {

using test::StoreTest;

class SchemaTest : public StoreTest
{
protected:
    // Gets the column names, in table order, from the result of an unfiltered select. A failed
    // query records a test failure and gives an empty list.
    QStringList columnsOf(const QString &table)
    {
        auto rows = db().exec(QStringLiteral("select * from %1").arg(table));
        EXPECT_TRUE(rows.ok());
        return rows ? rows->columns : QStringList();
    }
};

TEST_F(SchemaTest, alarmColumnsOccupyPositions14To51InCodeOrder)
{
    const QStringList columns = columnsOf(QStringLiteral("Tab_DevInfo"));
    // The table must reach at least to the end of the alarm block, or the indexing below would run
    // past the end of the list.
    ASSERT_GE(columns.size(), FirstAlarmColumn + AlarmColumnCount);
    for (int i = 0; i < AlarmColumnCount; ++i) {
        // Position FirstAlarmColumn+i must hold the column for code FirstAlarmCode+i, so the block
        // follows the codes in ascending order with no gaps.
        const auto code = static_cast<std::uint16_t>(FirstAlarmCode + i);
        EXPECT_EQ(columns.at(FirstAlarmColumn + i), alarmColumnName(code).value())
            << "position " << FirstAlarmColumn + i;
    }
    // No other column is an alarm column.
    const QRegularExpression alarmColumn(QStringLiteral("^alarm[0-9A-F]{4}$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Outside the block, no column may look like "alarm" followed by four hex digits in either
    // case, so no stray alarm column sits elsewhere.
    for (int i = 0; i < columns.size(); ++i) {
        if (i < FirstAlarmColumn || i >= FirstAlarmColumn + AlarmColumnCount) {
            EXPECT_FALSE(alarmColumn.match(columns.at(i)).hasMatch()) << i;
        }
    }
    // These unit columns need only be present; their positions are not checked.
    for (const char *name : {"DevName",      "DevNum",       "SubDevNum",    "DevType",       "DevTel",
                             "Area",         "Location",     "BuildTime",    "Email",         "IPAddress",
                             "IPPort",       "Col",          "Row",          "FarNum",        "Op1SubDevNum",
                             "Op2SubDevNum", "Op3SubDevNum", "Op4SubDevNum", "ConnectStatus", "AlarmStatus"})
        EXPECT_TRUE(columns.contains(QLatin1StringView(name))) << name;
}

TEST_F(SchemaTest, parameterTablesHaveTheSameColumnsInTheSameOrder)
{
    // Compared as whole lists, so an extra, missing or reordered column in any of the three tables
    // fails.
    const QStringList expected{"DevNum",    "SubDevNum",     "DevName",   "ParamClass", "ParamCode",
                               "ParamName", "ParamDataType", "ParamUnit", "Scale",      "Min",
                               "Max",       "ReadOnly",      "WriteOnly", "SelectFlag", "QueryValue",
                               "SetValue",  "AlarmEnable"};
    EXPECT_EQ(columnsOf(QStringLiteral("Tab_DevParam")), expected);
    EXPECT_EQ(columnsOf(QStringLiteral("Tab_NearAllParam")), expected);
    EXPECT_EQ(columnsOf(QStringLiteral("Tab_FarAllParam")), expected);
}

TEST_F(SchemaTest, reportAndUserTablesHaveTheirColumns)
{
    const QStringList reports = columnsOf(QStringLiteral("AutoReportLog"));
    for (const char *name : {"DevName", "DevNum", "SubDevNum", "ReportItem", "AlarmItem", "AlarmStatus",
                             "ReportTime", "selectFlag"})
        EXPECT_TRUE(reports.contains(QLatin1StringView(name))) << name;
    // Tab_User must have exactly these six columns in this order, whereas AutoReportLog only has
    // to contain the ones named above.
    EXPECT_EQ(columnsOf(QStringLiteral("Tab_User")),
              (QStringList{"UserName", "TrueName", "PopeName", "Telephone", "Email", "UserPsw"}));
}

TEST_F(SchemaTest, newUnitRowsAreDisconnectedAndNormal)
{
    UnitRecord unit;
    unit.devName = QStringLiteral("North1");
    unit.devNum = QStringLiteral("00000001");
    unit.subDevNum = QStringLiteral("00");
    // Only the name and the two key parts are set, so the statuses and the four port numbers must
    // come from the table's defaults.
    ASSERT_TRUE(insertUnit(db(), unit).ok());

    // The numeric key (1, 0) must find the row stored with DevNum "00000001" and SubDevNum "00".
    const auto row = findUnit(db(), UnitKey::of(1, 0));
    ASSERT_TRUE(row.ok() && row.value());
    EXPECT_EQ(row.value()->text(u"ConnectStatus"), QStringLiteral("Disconnected"));
    EXPECT_EQ(row.value()->text(u"AlarmStatus"), QStringLiteral("Normal"));
    for (int port = 1; port <= 4; ++port)
        EXPECT_EQ(row.value()->integer(QStringLiteral("Op%1SubDevNum").arg(port)), 0);
}

TEST_F(SchemaTest, connectionRunsInWriteAheadLogModeWithFullSync)
{
    // The file's header fields must carry the schema version and application id that the store's
    // constants name.
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toInt(), SchemaVersion);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA application_id")).toLongLong(), DatabaseApplicationId);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL
}

// Each lookup the station makes, as the query planner sees it: an index search, not a scan of
// the table. An index whose collation differs from the column's would show up here as a scan.
TEST_F(SchemaTest, lookupsAreServedByIndexes)
{
    const QStringList lookups{
        "select * from Tab_DevInfo where DevNum=? and SubDevNum=?",
        "select * from Tab_DevInfo where DevNum=?",
        "update Tab_DevInfo set ConnectStatus=? where IPAddress=?",
        "select * from Tab_DevParam where DevNum=? and SubDevNum=? and ParamCode=?",
        "select * from Tab_DevParam where DevName=? and ParamClass=? order by ParamCode",
        "select * from Tab_DevParam where DevName=? and ParamCode=?",
        "select * from Tab_User where UserName=?",
        "select * from AutoReportLog where ReportTime>=? and ReportTime<=?",
    };
    for (const QString &lookup : lookups) {
        // EXPLAIN QUERY PLAN needs each placeholder bound, so one "x" is bound per '?'. For
        // example, the three-key Tab_DevParam lookup gets three.
        auto plan = db().exec(QStringLiteral("EXPLAIN QUERY PLAN ") + lookup,
                              QVariantList(lookup.count(u'?'), QStringLiteral("x")));
        ASSERT_TRUE(plan.ok()) << lookup.toStdString() << ": " << plan.error().text.toStdString();
        QString detail;
        for (const Row &row : *plan)
            detail += row.text(u"detail") + u'\n';
        // A plan passes only if some step names an index and no step scans. A single SCAN line
        // anywhere fails it, even next to an index use.
        EXPECT_TRUE(detail.contains(QLatin1StringView("USING")) &&
                    !detail.contains(QLatin1StringView("SCAN")))
            << lookup.toStdString() << "\n"
            << detail.toStdString();
    }
}

TEST_F(SchemaTest, keyLookupsIgnoreLetterCase)
{
    UnitRecord unit;
    unit.devName = QStringLiteral("North1");
    unit.devNum = QStringLiteral("0000ABCD");
    unit.subDevNum = QStringLiteral("0A");
    ASSERT_TRUE(insertUnit(db(), unit).ok());
    ASSERT_TRUE(db().exec(QStringLiteral("insert into Tab_DevParam (DevNum, SubDevNum, DevName, ParamClass, "
                                         "ParamCode) values ('0000ABCD', '0A', 'North1', 'Other', '0A16')"))
                    .ok());

    // Lower-case keys must still find the unit stored as "0000ABCD"/"0A".
    const auto byLowerKey = findUnit(db(), {QStringLiteral("0000abcd"), QStringLiteral("0a")});
    ASSERT_TRUE(byLowerKey.ok());
    EXPECT_TRUE(byLowerKey.value().has_value());

    // The code is passed as a number, and 0x0A16 must match the stored text "0A16".
    const auto param = findParam(db(), UnitKey{QStringLiteral("0000abcd"), QStringLiteral("0a")}, 0x0A16);
    ASSERT_TRUE(param.ok());
    EXPECT_TRUE(param.value().has_value());
    // 0x0a16 is the same number as 0x0A16, so only the name's case differs from the stored
    // "North1".
    const auto byName = findParam(db(), QStringLiteral("NORTH1"), 0x0a16);
    ASSERT_TRUE(byName.ok());
    EXPECT_TRUE(byName.value().has_value());

    // The shipped account is stored as "admin" and is found by its name in capitals.
    const auto user = findUser(db(), QStringLiteral("ADMIN"));
    ASSERT_TRUE(user.ok());
    ASSERT_TRUE(user.value().has_value());
    EXPECT_EQ(user.value()->text(u"PopeName"), QStringLiteral("Administrator"));
}

TEST_F(SchemaTest, aUnitHoldsEachCodeOnceAndEachKeyOnce)
{
    UnitRecord unit;
    unit.devName = QStringLiteral("North1");
    unit.devNum = QStringLiteral("00000001");
    unit.subDevNum = QStringLiteral("00");
    ASSERT_TRUE(insertUnit(db(), unit).ok());
    // Same key as the first insert, so the second insert must be refused as a duplicate.
    unit.devNum = QStringLiteral("00000001");
    EXPECT_FALSE(insertUnit(db(), unit).ok());

    const QString insertParam =
        QStringLiteral("insert into Tab_DevParam (DevNum, SubDevNum, DevName, "
                       "ParamClass, ParamCode) values (?, '00', 'North1', 'Other', ?)");
    ASSERT_TRUE(db().exec(insertParam, {QStringLiteral("00000001"), QStringLiteral("0A16")}).ok());
    // A code that differs only in letter case from one already stored for the unit counts as the
    // same code and must be refused.
    EXPECT_FALSE(db().exec(insertParam, {QStringLiteral("00000001"), QStringLiteral("0a16")}).ok());
}

} // namespace
} // namespace rm
