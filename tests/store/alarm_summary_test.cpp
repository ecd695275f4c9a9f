// The alarm summary of a unit: AlarmStatus follows the 38 alarm columns, "Alarm" exactly.

#include "support/qstring_print.h"
#include "support/store_fixture.h"

#include "store/alarm_summary.h"
#include "store/store_schema.h"
#include "store/unit_statements.h"

#include <gtest/gtest.h>

#include <QSet>

#include <array>
#include <map>

namespace rm {
namespace {

using test::StoreTest;

// The one unit every test here relies on; SetUp copies its devNum and subDevNum into the inserted
// record, so the row found by findUnit and the key used by each call agree.
const UnitKey Unit = UnitKey::of(0x00012345, 0x11);

class AlarmSummaryTest : public StoreTest
{
protected:
    // Each test starts with exactly one row in Tab_DevInfo, for Unit, named North1;
    // unknownUnitIsLeftAlone counts on that single row still being the only one.
    void SetUp() override
    {
        StoreTest::SetUp();
        UnitRecord unit;
        unit.devName = QStringLiteral("North1");
        unit.devNum = Unit.devNum;
        unit.subDevNum = Unit.subDevNum;
        ASSERT_TRUE(insertUnit(db(), unit).ok());
    }
    // Reads AlarmStatus back from the stored row instead of trusting the value updateAlarmSummary
    // returns; a failed or empty lookup is recorded as a failure and yields a null QString, which
    // never equals an expected summary.
    QString storedSummary()
    {
        auto row = findUnit(db(), Unit);
        EXPECT_TRUE(row.ok() && row.value());
        return row.ok() && row.value() ? row.value()->text(u"AlarmStatus") : QString();
    }
};

TEST_F(AlarmSummaryTest, anyColumnExactlyAlarmRaisesTheSummary)
{
    struct Case
    {
        const char *what;
        std::map<std::uint16_t, QString> columns; // the rest stay NULL
        const char *expected;
    };
    // The last two cases show the comparison is exact: "alarm", "ALARM" and "Alarm " with a
    // trailing blank all leave the summary at Normal, and an empty string counts like Normal too.
    const Case cases[] = {
        {"all empty", {}, "Normal"},
        {"all Normal", {{0x0301, "Normal"}, {0x0310, "Normal"}, {0x0326, "Normal"}}, "Normal"},
        {"first column", {{0x0301, "Alarm"}}, "Alarm"},
        {"last column", {{0x0326, "Alarm"}, {0x0301, "Normal"}}, "Alarm"},
        {"one among others", {{0x0305, "Normal"}, {0x0317, "Alarm"}, {0x0320, ""}}, "Alarm"},
        {"letter case counts", {{0x0302, "alarm"}, {0x0303, "ALARM"}}, "Normal"},
        {"blanks count", {{0x0302, "Alarm "}}, "Normal"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every round first sets all columns from FirstAlarmCode through LastAlarmCode to NULL in
        // one update built from alarmColumnName, so values written by the previous case cannot
        // leak into this one.
        ASSERT_TRUE(db().exec(QStringLiteral("update Tab_DevInfo set %1").arg([] {
                            QStringList sets;
                            for (std::uint16_t code = FirstAlarmCode; code <= LastAlarmCode; ++code)
                                sets << *alarmColumnName(code) + QStringLiteral("=NULL");
                            return sets.join(u',');
                        }()))
                        .ok());
        // Start from the opposite summary so that the update is seen.
        ASSERT_TRUE(setAlarmStatus(db(), Unit,
                                   QString::fromLatin1(c.expected) == AlarmText ? QStringLiteral("Normal")
                                                                                : QStringLiteral("Alarm"))
                        .ok());
        // setAlarmColumn yields the number of rows written, so 1 shows the row of Unit was found
        // and changed.
        for (const auto &[code, status] : c.columns)
            ASSERT_EQ(setAlarmColumn(db(), Unit, code, status).value(), 1);

        // updateAlarmSummary both returns the new summary, wrapped in an optional, and stores it;
        // the two checks below cover each half.
        auto summary = updateAlarmSummary(db(), Unit);
        ASSERT_TRUE(summary.ok()) << summary.error().text.toStdString();
        EXPECT_EQ(summary.value(), std::optional<QString>(QString::fromLatin1(c.expected)));
        EXPECT_EQ(storedSummary(), QString::fromLatin1(c.expected));
    }
}

// alarmSummary works on a bare Row by position, not by column name: with 58 columns c0..c57,
// indices 13 and 52 lie outside the scan and leave Normal, while 14 and 51, the first and last
// scanned, each raise Alarm; 14..51 is 38 positions.
TEST_F(AlarmSummaryTest, summaryScansPositions14To51OfTheRow)
{
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < 58; ++i) {
        columns << QStringLiteral("c%1").arg(i);
        values << QStringLiteral("Normal");
    }
    values[13] = QStringLiteral("Alarm"); // before the alarm columns
    values[52] = QStringLiteral("Alarm"); // after them
    EXPECT_EQ(alarmSummary(Row(columns, values)), QStringLiteral("Normal"));
    values[51] = QStringLiteral("Alarm");
    EXPECT_EQ(alarmSummary(Row(columns, values)), QStringLiteral("Alarm"));
    values[51] = QStringLiteral("Normal");
    values[14] = QStringLiteral("Alarm");
    EXPECT_EQ(alarmSummary(Row(columns, values)), QStringLiteral("Alarm"));
}

// An unknown unit is not an error: the update succeeds with nullopt, setAlarmColumn reports zero
// rows written, and no row is created for it.
TEST_F(AlarmSummaryTest, unknownUnitIsLeftAlone)
{
    const UnitKey stranger = UnitKey::of(0x00099999, 0);
    auto summary = updateAlarmSummary(db(), stranger);
    ASSERT_TRUE(summary.ok());
    EXPECT_EQ(summary.value(), std::nullopt);
    EXPECT_EQ(setAlarmColumn(db(), stranger, 0x0301, QStringLiteral("Alarm")).value(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Tab_DevInfo")).toInt(), 1);
}

TEST_F(AlarmSummaryTest, alarmColumnsAreReadAndWrittenByCode)
{
    ASSERT_EQ(setAlarmColumn(db(), Unit, 0x0310, QStringLiteral("Alarm")).value(), 1);
    auto read = alarmColumns(db(), Unit);
    ASSERT_TRUE(read.ok() && read.value());
    ASSERT_EQ(read.value()->size(), AlarmColumnCount);
    // Positions in the read columns are code minus FirstAlarmCode; a column never written reads
    // back as a null QString.
    EXPECT_EQ(read.value()->at(0x0310 - FirstAlarmCode), QStringLiteral("Alarm"));
    EXPECT_EQ(read.value()->at(0), QString());

    // Codes past the last alarm column have no column: an error, as the engine gives for any
    // missing column, and nothing written.
    auto missing = setAlarmColumn(db(), Unit, 0x0327, QStringLiteral("Alarm"));
    EXPECT_FALSE(missing.ok());
    // The code 0x0300 is refused in the same way as a code past the end.
    EXPECT_FALSE(setAlarmColumn(db(), Unit, 0x0300, QStringLiteral("Alarm")).ok());
}

TEST_F(AlarmSummaryTest, alarmColumnsOfAReportAreWrittenTogetherTheOthersKept)
{
    // Many different sets of columns (more than the statements kept for them), each written over
    // what the previous left: the columns given take their value, every other keeps its own.
    std::array<QString, AlarmColumnCount> expected;
    QSet<QString> sets;
    for (int round = 0; round < 100; ++round) {
        AlarmColumnValues statuses;
        QString set;
        for (int i = 0; i < AlarmColumnCount; ++i) {
            // A multiplicative hash of column and round; the product wraps at 32 bits and the top
            // three bits are zero about one time in eight, so each round gives roughly five of the
            // 38 columns in a pattern that changes with the round.
            const bool given = (std::uint32_t(i + 1) * std::uint32_t(round + 1) * 2654435761u) >> 29 == 0;
            if (given)
                statuses[std::size_t(i)] = (round + i) % 2 ? QStringLiteral("Alarm") : QStringLiteral("Normal");
            set += given ? u'1' : u'0';
        }
        // Each round's pattern is kept as a string of 0s and 1s; more than 80 distinct ones out of
        // 100 shows the test went through many different sets of columns.
        sets.insert(set);
        if (round == 99)
            statuses = {}; // none given: the row stays as it is
        // The unit's one row is reported as written in every round, even round 99 where no column
        // is given.
        auto written = setAlarmColumns(db(), Unit, statuses);
        ASSERT_TRUE(written.ok()) << written.error().text.toStdString();
        EXPECT_EQ(written.value(), 1) << round;
        // expected carries each column's latest given value across rounds; a null entry leaves the
        // column as it was.
        for (int i = 0; i < AlarmColumnCount; ++i) {
            if (!statuses[std::size_t(i)].isNull())
                expected[std::size_t(i)] = statuses[std::size_t(i)];
        }
        auto read = alarmColumns(db(), Unit);
        ASSERT_TRUE(read.ok() && read.value());
        for (int i = 0; i < AlarmColumnCount; ++i)
            ASSERT_EQ(read.value()->at(i), expected[std::size_t(i)]) << "round " << round << ", column " << i;
    }
    EXPECT_GT(sets.size(), 80);
    // AlarmColumnValues{"Alarm"} gives only the first column.
    EXPECT_EQ(setAlarmColumns(db(), UnitKey::of(0x00054321, 0), AlarmColumnValues{QStringLiteral("Alarm")}).value(), 0)
        << "an unknown unit";
}

} // namespace
} // namespace rm
