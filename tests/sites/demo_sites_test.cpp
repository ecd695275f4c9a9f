// make-demo-sites: a dozen sites, each at its own loopback address, some with optical units, in
// a copy of the shipped database; a second run on the same folder fails and changes nothing.

#include "support/page_fixture.h"

#include "testkit/tool_run.h"

#include <QTemporaryDir>

namespace rm::test {
namespace {

// The tool is taken from the build's binary folder, so these tests need make-demo-sites built next
// to them and run it as a separate process through runTool.
const QString Tool = QStringLiteral(RM_BIN_DIR "/make-demo-sites");

TEST(DemoSites, MakesADozenSitesWithTheirOwnAddresses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The tool only adds to an existing database, so the shipped one is copied to
    // Data/DataB_Monitor.db inside the temporary folder; that is the path opened below.
    ASSERT_TRUE(copyBuiltDatabase(dir.filePath(QStringLiteral("Data/DataB_Monitor.db"))));
    const ToolRun run = runTool(Tool, {QStringLiteral("--data-dir"), dir.path()});
    ASSERT_TRUE(run.ok()) << run.transcript();
    // Each site is one line of standard output; SkipEmptyParts drops the empty piece after the
    // final newline, so exactly 12 pieces means 12 sites.
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 12) << run.transcript();
    EXPECT_EQ(lines.first(), QStringLiteral("site 00A00001 127.0.0.10:5000 optical=0,0,0,0 North Ridge"));
    // The third line is site 00A00003 on the third loopback address, .12 (the first is .10), with
    // optical counts 2,0,1,0: two units on the first port and one on the third.
    EXPECT_EQ(lines.at(2), QStringLiteral("site 00A00003 127.0.0.12:5000 optical=2,0,1,0 Old Mill"));

    auto opened = Database::open(dir.filePath(QStringLiteral("Data/DataB_Monitor.db")));
    ASSERT_TRUE(opened.ok());
    Database &db = *opened.value();
    // scalar returns the first column of the first row, or an invalid QVariant when the query
    // fails or returns no rows; toInt then gives 0, so a broken query fails the expectation
    // instead of crashing.
    const auto scalar = [&](const QString &sql) {
        auto rows = db.exec(sql);
        EXPECT_TRUE(rows.ok());
        return rows && !rows->isEmpty() ? rows->at(0).value(0) : QVariant();
    };
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct IPAddress) from Tab_DevInfo where SubDevNum='00'")).toInt(),
              12);
    // Old Mill: 2 + 1, Riverside: 1 + 1, Lighthouse: 3 optical units besides the 12 main units.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Tab_DevInfo")).toInt(), 12 + 8);
    // The four counts are joined as text, so the counts 2,0,1,0 read "2010".
    EXPECT_EQ(scalar(QStringLiteral("select Op1SubDevNum || Op2SubDevNum || Op3SubDevNum || Op4SubDevNum "
                                    "from Tab_DevInfo where DevNum='00A00003' and SubDevNum='00'"))
                  .toString(),
              QStringLiteral("2010"));
    // Parameter rows exist for the Old Mill unit named Old MillRemote31, the site name and the
    // suffix joined with no space.
    EXPECT_GT(scalar(QStringLiteral("select count(*) from Tab_DevParam where DevName='Old MillRemote31'")).toInt(), 0);
    // Grouping the main units by Col and Row and counting the groups shows that each of the 12
    // sites has a map cell of its own.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from (select Col, Row from Tab_DevInfo where SubDevNum='00' "
                                    "group by Col, Row)"))
                  .toInt(),
              12);

    // The row count is taken before the second run, so that run's exit code 2 can be shown to
    // leave Tab_DevInfo unchanged.
    const int units = scalar(QStringLiteral("select count(*) from Tab_DevInfo")).toInt();
    const ToolRun again = runTool(Tool, {QStringLiteral("--data-dir"), dir.path()});
    EXPECT_EQ(again.exitCode, 2) << again.transcript();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Tab_DevInfo")).toInt(), units);
}

TEST(DemoSites, RefusesAFolderWithoutADatabase)
{
    QTemporaryDir dir;
    // The folder is valid but empty, so there is no database for the tool to open: it must exit
    // with 2 and explain why on standard error.
    const ToolRun run = runTool(Tool, {QStringLiteral("--data-dir"), dir.path()});
    EXPECT_EQ(run.exitCode, 2) << run.transcript();
    EXPECT_FALSE(run.err.isEmpty());
}

} // namespace
} // namespace rm::test
