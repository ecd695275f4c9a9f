// The report list's statements on a real database: the query dialog's conditions, the order of
// the list, its pages from either end, the mark that keeps arriving reports out of a snapshot,
// and the indexes the filtered reads use.

#include "records/report_rows.h"
#include "support/report_store.h"

#include <QSqlQuery>

#include <algorithm>
#include <set>

namespace rm::test {
namespace {

// These tests check the report list's statements against a real SQLite database. reportCondition
// turns an optional ReportFilter into a where clause and its bindings. readReportCounts gives a
// row count and a mark for that condition. readReportPage reads a slice of the list, given that
// mark and count. readReportPosition finds a row's offset from its report time and ReportId. Most
// tests chain these calls in that order, and the last two check the query plans and the indexes
// SQLite uses.
class ReportQueryTest : public ReportStoreTest
{
protected:
    // Reads the count and mark for the filter, then one page from offset 0 with a limit equal to
    // the count, which is the whole filtered list in list order. A failed count returns an empty
    // list; a page shorter than the count fails the test.
    QList<qint64> idsOf(const std::optional<ReportFilter> &filter)
    {
        const ReportCondition condition = reportCondition(filter);
        auto counts = readReportCounts(reader(), condition);
        EXPECT_TRUE(counts.ok()) << (counts ? "" : counts.error().text.toStdString());
        if (!counts)
            return {};
        auto rows = readReportPage(reader(), condition, counts->mark, counts->count, 0,
                                   counts->count);
        EXPECT_TRUE(rows.ok()) << (rows ? "" : rows.error().text.toStdString());
        QList<qint64> ids;
        for (const ReportRow &row : rows.value())
            ids.append(row.reportId);
        EXPECT_EQ(ids.size(), counts->count);
        return ids;
    }
};

TEST_F(ReportQueryTest, includeStatementBindsTheEscapedValue)
{
    const ReportCondition condition = reportCondition(
        ReportFilter{QueryField::SiteName, Comparison::Include, QStringLiteral("50%_a\\b"), {}, {}});
    EXPECT_EQ(condition.sql,
              QStringLiteral("ReportItem <> 'Alarm Report' and DevName like ? escape '\\'"));
    ASSERT_EQ(condition.bindings.size(), 1);
    EXPECT_EQ(condition.bindings.at(0).toString(), QStringLiteral("%50\\%\\_a\\\\b%"));
    EXPECT_TRUE(reportCondition(std::nullopt).isEmpty());
}

TEST_F(ReportQueryTest, filtersSelectExactlyTheirRows)
{
    // Every seeded row has the item "Alarm reporting" unless one is given, so only rows 4 and 7
    // differ.
    auto row = [](QString name, QString status, QString time, QString item = "Alarm reporting") {
        SeedRow seed;
        seed.devName = name;
        seed.alarmStatus = status;
        seed.reportTime = time;
        seed.reportItem = item;
        return seed;
    };
    // The trailing numbers are the indexes pick uses to name the expected rows.
    const QList<qint64> ids = insertRows(
        db(), {row("North Hill", "Alarm", "2024-05-01 07:59:59"),              // 0
               row("north valley", "Normal", "2024-05-01 08:00:00"),           // 1
               row("O'Brien Tower", "Alarm", "2024-05-01 12:00:00"),           // 2
               row("100% Tower", "alarm", "2024-05-01 18:00:00"),              // 3
               row("A_B", "Successfully", "2024-05-01 18:00:01", "site reported"), // 4
               row("AxB", "Alarm", "2024-05-02 00:00:00"),                     // 5
               row("北京站", "Alarm", "2024-05-02 09:00:00"),                  // 6
               row("North Hill", "Alarm", "2024-05-01 10:00:00", "Alarm Report")}); // 7
    ASSERT_EQ(ids.size(), 8);
    auto pick = [&](std::initializer_list<int> indexes) {
        std::set<qint64> picked;
        for (int i : indexes)
            picked.insert(ids.at(i));
        return picked;
    };
    const QDateTime from(QDate(2024, 5, 1), QTime(8, 0, 0));
    const QDateTime to(QDate(2024, 5, 1), QTime(18, 0, 0));

    struct Case
    {
        const char *name;
        ReportFilter filter;
        std::set<qint64> expected;
    };
    // Row 7 matches several filters by name, status or time, but never appears, because it is an
    // "Alarm Report". For example, Between 08:00:00 and 18:00:00 keeps rows 1, 2 and 3. It drops
    // row 0 (07:59:59), row 4 (18:00:01) and row 7.
    const QList<Case> cases{
        {"include ignores case", {QueryField::SiteName, Comparison::Include, "NORTH", {}, {}},
         pick({0, 1})},
        {"equal ignores case", {QueryField::SiteName, Comparison::Equal, "north hill", {}, {}},
         pick({0})},
        {"quote is a plain character", {QueryField::SiteName, Comparison::Include, "O'Brien", {}, {}},
         pick({2})},
        {"percent matches itself", {QueryField::SiteName, Comparison::Include, "0%", {}, {}},
         pick({3})},
        {"underscore matches itself", {QueryField::SiteName, Comparison::Include, "A_B", {}, {}},
         pick({4})},
        {"chinese", {QueryField::SiteName, Comparison::Include, "北京", {}, {}}, pick({6})},
        {"status equal ignores case", {QueryField::Status, Comparison::Equal, "Alarm", {}, {}},
         pick({0, 2, 3, 5, 6})},
        {"report class", {QueryField::ReportClass, Comparison::Equal, "site reported", {}, {}},
         pick({4})},
        {"between includes both ends", {QueryField::ReportTime, Comparison::Between, {}, from, to},
         pick({1, 2, 3})},
        {"not before includes the bound", {QueryField::ReportTime, Comparison::NotBefore, {}, to, {}},
         pick({3, 4, 5, 6})},
        {"not after includes the bound", {QueryField::ReportTime, Comparison::NotAfter, {}, {}, from},
         pick({0, 1})},
        {"empty value finds nothing", {QueryField::SiteName, Comparison::Equal, QString(), {}, {}},
         {}},
    };
    for (const Case &c : cases) {
        const QList<qint64> got = idsOf(c.filter);
        EXPECT_EQ(std::set<qint64>(got.begin(), got.end()), c.expected) << c.name;
    }
    // The unfiltered list holds the "Alarm Report" row too.
    EXPECT_EQ(idsOf(std::nullopt).size(), 8);
}

TEST_F(ReportQueryTest, newestFirstWithTiesByReportIdAndPagesFromEitherEnd)
{
    // 10 rows in one second, then 9 in the next: ties decided by ReportId, newest first.
    QList<SeedRow> rows;
    // Rows 0–9 share 08:00:00 and rows 10–18 share 08:00:01, which gives two groups of ties.
    for (int i = 0; i < 19; ++i) {
        SeedRow seed;
        seed.reportTime = i < 10 ? QStringLiteral("2024-05-01 08:00:00")
                                 : QStringLiteral("2024-05-01 08:00:01");
        rows.append(seed);
    }
    // One older row stored last (a clock set back): it still sorts last.
    SeedRow older;
    older.reportTime = QStringLiteral("2024-04-30 23:00:00");
    rows.append(older);
    const QList<qint64> ids = insertRows(db(), rows);

    // The later second comes first and each second's rows are in reverse insertion order, then the
    // older row 19 last.
    QList<qint64> expected;
    for (int i = 18; i >= 10; --i)
        expected.append(ids.at(i));
    for (int i = 9; i >= 0; --i)
        expected.append(ids.at(i));
    expected.append(ids.at(19));
    EXPECT_EQ(idsOf(std::nullopt), expected);

    // Any page, read from the nearer end, is the same slice of the list.
    auto counts = readReportCounts(reader(), {});
    ASSERT_TRUE(counts.ok());
    for (qint64 offset = 0; offset < counts->count; ++offset) {
        // A limit of 50 runs past the 20 rows. mid stops at the end of the list too, so the page
        // must end there as well.
        for (qint64 limit : {1, 3, 7, 50}) {
            auto page = readReportPage(reader(), {}, counts->mark, counts->count, offset, limit);
            ASSERT_TRUE(page.ok());
            QList<qint64> got;
            for (const ReportRow &row : page.value())
                got.append(row.reportId);
            EXPECT_EQ(got, expected.mid(offset, limit)) << "offset " << offset << " limit " << limit;
        }
    }
    // Places of rows in the list.
    for (qint64 at : {qint64(0), qint64(9), qint64(19)}) {
        auto page = readReportPage(reader(), {}, counts->mark, counts->count, at, 1);
        ASSERT_TRUE(page.ok());
        const ReportRow &row = page->first();
        auto position = readReportPosition(reader(), {}, counts->mark,
                                           {row.text(ReportColumn::ReportTime), row.reportId});
        ASSERT_TRUE(position.ok());
        EXPECT_EQ(*position, at);
    }
}

TEST_F(ReportQueryTest, theMarkKeepsLaterReportsOutOfASnapshot)
{
    insertSequence(db(), 30);
    auto counts = readReportCounts(reader(), {});
    ASSERT_TRUE(counts.ok());
    EXPECT_EQ(counts->count, 30);
    const QList<qint64> later =
        insertSequence(db(), 5, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    // The snapshot's mark and count come from before the five later reports, so the page must not
    // contain them.
    auto page = readReportPage(reader(), {}, counts->mark, counts->count, 0, 10);
    ASSERT_TRUE(page.ok());
    for (const ReportRow &row : page.value())
        EXPECT_FALSE(later.contains(row.reportId));
    // The first row of an unfiltered snapshot has the mark as its ReportId.
    EXPECT_EQ(page->first().reportId, counts->mark);
    auto gone = readReportPosition(reader(), {}, counts->mark,
                                   {QStringLiteral("2025-01-01 00:00:00"), later.first()});
    ASSERT_TRUE(gone.ok());
    // A report newer than the mark has no place in the snapshot, and readReportPosition returns -1
    // for it.
    EXPECT_EQ(*gone, -1);
}

// Prefixes the statement with "explain query plan", binds the values by position and joins column
// 3 of each plan row. In SQLite that column holds the detail text, one line per step.
QString planOf(QSqlDatabase &connection, const QString &sql, const QVariantList &bindings)
{
    QSqlQuery query(connection);
    EXPECT_TRUE(query.prepare(QStringLiteral("explain query plan ") + sql));
    for (qsizetype i = 0; i < bindings.size(); ++i)
        query.bindValue(int(i), bindings.at(i));
    EXPECT_TRUE(query.exec());
    QString plan;
    while (query.next())
        plan += query.value(3).toString() + QLatin1Char('\n');
    return plan;
}

// The site number has no index of its own (data/schema.sql): its plan is the engine's choice.
TEST_F(ReportQueryTest, filteredPagesReadAlongAnIndexInListOrder)
{
    struct Case
    {
        ReportFilter filter;
        const char *index;
    };
    const QDateTime from(QDate(2024, 5, 1), QTime(0, 0));
    const QList<Case> cases{
        {{QueryField::SiteName, Comparison::Equal, "Site 1", {}, {}},
         "AutoReportLog_DevName_ReportTime"},
        {{QueryField::ReportTime, Comparison::Between, {}, from, from.addDays(1)},
         "AutoReportLog_ReportTime"},
    };
    for (const Case &c : cases) {
        const ReportCondition bounded = boundedCondition(reportCondition(c.filter), 100);
        const QString plan = planOf(reader(), reportSelectSql(bounded, true) + " limit 10",
                                    bounded.bindings);
        EXPECT_TRUE(plan.contains(QLatin1StringView(c.index))) << plan.toStdString();
        // A TEMP B-TREE step would mean SQLite sorts the rows apart from the index, and the reads
        // would not follow list order along it.
        EXPECT_FALSE(plan.contains(QLatin1StringView("TEMP B-TREE"))) << plan.toStdString();
    }
}

TEST_F(ReportQueryTest, anOlderDatabaseGainsTheSiteNameIndexAndLosesTheSiteNumberOneWhenOpened)
{
    // Dropping the site name index and adding one on site number and time gives the database the
    // layout this test calls older. Opening it again must undo both.
    ASSERT_TRUE(db().exec("drop index AutoReportLog_DevName_ReportTime").ok());
    ASSERT_TRUE(db().exec("create index AutoReportLog_DevNum_ReportTime on AutoReportLog (DevNum, ReportTime)").ok());
    // reopen returns an empty optional when it succeeds.
    ASSERT_FALSE(db().reopen().has_value());
    EXPECT_EQ(scalar("select count(*) from sqlite_master where type = 'index' and name = "
                     "'AutoReportLog_DevName_ReportTime'")
                  .toInt(),
              1);
    EXPECT_EQ(scalar("select count(*) from sqlite_master where type = 'index' and name = "
                     "'AutoReportLog_DevNum_ReportTime'")
                  .toInt(),
              0);
}

} // namespace
} // namespace rm::test
