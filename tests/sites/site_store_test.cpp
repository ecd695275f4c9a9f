// The site editor's writes and the map's read on a copy of the shipped database: rows made,
// moved and removed; a failing statement anywhere leaves nothing half-written; the map's cells,
// alarm flags and lamps.

#include "support/page_fixture.h"

#include "sites/site_map_state.h"
#include "sites/site_store.h"
#include "store/unit_creation.h"

#include <QTemporaryDir>

namespace rm::test {
namespace {

// Each test gets a fresh copy of the built database in its own temporary directory, so no write
// reaches another test.
class SiteStoreTest : public ::testing::Test
{
protected:
    // Copies the built database into the temporary directory under Data, opens that copy and
    // records the row counts of the two template tables. Later checks use m_nearRows as the
    // parameter rows a main unit gets and m_farRows as the rows each optical unit gets. Requiring
    // both to be above zero keeps those checks from passing on empty tables.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("Data/DataB_Monitor.db"));
        ASSERT_TRUE(copyBuiltDatabase(path));
        auto opened = Database::open(path);
        ASSERT_TRUE(opened.ok()) << opened.error().text.toStdString();
        m_db = std::move(opened).value();
        m_nearRows = count(QStringLiteral("select count(*) from Tab_NearAllParam"));
        m_farRows = count(QStringLiteral("select count(*) from Tab_FarAllParam"));
        ASSERT_GT(m_nearRows, 0);
        ASSERT_GT(m_farRows, 0);
    }

    // Returns the first column of the first row as an int, or -1 when the query fails or yields no
    // rows; a failing query also records a test failure. The error text is read only when the
    // result is not ok. Because only the first value is read, a query such as select
    // ConnectStatus='Disconnected' returns 1 for true and 0 for false.
    int count(const QString &sql, const QVariantList &bindings = {})
    {
        auto rows = m_db->exec(sql, bindings);
        EXPECT_TRUE(rows.ok()) << (rows ? "" : rows.error().text.toStdString());
        return rows && !rows->isEmpty() ? rows->at(0).value(0).toInt() : -1;
    }
    int unitRows(const QString &devNum)
    {
        return count(QStringLiteral("select count(*) from Tab_DevInfo where DevNum=?"), {devNum});
    }
    int paramRows(const QString &devNum)
    {
        return count(QStringLiteral("select count(*) from Tab_DevParam where DevNum=?"), {devNum});
    }
    void exec(const QString &sql, const QVariantList &bindings = {})
    {
        auto done = m_db->exec(sql, bindings);
        ASSERT_TRUE(done.ok()) << done.error().text.toStdString();
    }
    // A site with two units on optical port 1 and one on port 3, as after a remote-unit
    // initialisation.
    void addOpticalSite(const UnitRecord &site)
    {
        ASSERT_TRUE(createSite(*m_db, site).ok());
        ASSERT_TRUE(createOpticalUnits(*m_db, site.devNum, site.devName, 1, 2).ok());
        ASSERT_TRUE(createOpticalUnits(*m_db, site.devNum, site.devName, 3, 1).ok());
        // The map's alarm flag reads the stored counts on the main unit row ('00'), so they are
        // set to match the units just made: 2 on port 1 and 1 on port 3.
        exec(QStringLiteral("update Tab_DevInfo set Op1SubDevNum=2, Op3SubDevNum=1 where DevNum=? and SubDevNum='00'"),
             {site.devNum});
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
    int m_nearRows = 0;
    int m_farRows = 0;
};

// Saving with no old number creates the site. The last argument true is what gives it Connected;
// the edit test passes false and gets Disconnected.
TEST_F(SiteStoreTest, SaveCreatesTheSiteAndMarksItsConnection)
{
    // The apostrophe in the name must come through the save and the bound lookups below unchanged.
    UnitRecord site = siteRecord(QStringLiteral("O'Brien"), QStringLiteral("0000001A"), 2, 3,
                                 QStringLiteral("10.1.0.5"));
    site.buildTime = QStringLiteral("2026-12-13 08:00:00");
    auto saved = saveSite(*m_db, site, std::nullopt, true);
    ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
    // The save returns the number of parameter rows written, which for a new main unit equals the
    // near template's row count.
    EXPECT_EQ(*saved, m_nearRows);
    EXPECT_EQ(unitRows(QStringLiteral("0000001A")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevInfo where DevName=? and Col=2 and Row=3 and "
                                   "ConnectStatus='Connected' and BuildTime=?"),
                    {QStringLiteral("O'Brien"), site.buildTime}),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevParam where DevName=?"), {QStringLiteral("O'Brien")}),
              m_nearRows);
}

TEST_F(SiteStoreTest, EditingMovesEveryRowToTheNewNumber)
{
    addOpticalSite(siteRecord(QStringLiteral("North"), QStringLiteral("0000001A"), 0, 0));
    ASSERT_EQ(unitRows(QStringLiteral("0000001A")), 4);
    exec(QStringLiteral("update Tab_DevParam set QueryValue='42' where DevNum='0000001A'"));

    const UnitRecord renamed = siteRecord(QStringLiteral("Nord"), QStringLiteral("0000002B"), 0, 0);
    // The old number is given in lower case while the rows hold upper case, so the save must find
    // them regardless of case.
    auto saved = saveSite(*m_db, renamed, QStringLiteral("0000001a"), false);
    ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
    EXPECT_EQ(unitRows(QStringLiteral("0000001A")), 0);
    EXPECT_EQ(paramRows(QStringLiteral("0000001A")), 0);
    // Written afresh: the main unit with fresh template rows; the optical units are gone.
    EXPECT_EQ(unitRows(QStringLiteral("0000002B")), 1);
    EXPECT_EQ(paramRows(QStringLiteral("0000002B")), m_nearRows);
    // No row anywhere still holds '42', so no old parameter value was carried over to the new
    // number.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevParam where QueryValue='42'")), 0);
    // count returns the comparison's value, so 1 means the rewritten main unit is Disconnected,
    // from the false passed to saveSite.
    EXPECT_EQ(count(QStringLiteral("select ConnectStatus='Disconnected' from Tab_DevInfo where DevNum='0000002B'")),
              1);
}

TEST_F(SiteStoreTest, DeleteRemovesAllUnitsButKeepsReports)
{
    addOpticalSite(siteRecord(QStringLiteral("North"), QStringLiteral("0000001A"), 0, 0));
    ASSERT_TRUE(createSite(*m_db, siteRecord(QStringLiteral("South"), QStringLiteral("0000002B"), 1, 0)).ok());
    // The report log row carries the deleted site's number and must survive the delete.
    exec(QStringLiteral("insert into AutoReportLog (DevName, DevNum, SubDevNum, ReportItem, ReportTime) "
                        "values ('North', '0000001A', '00', 'Site report', '2026-12-13 08:00:00')"));

    auto deleted = deleteSite(*m_db, QStringLiteral("0000001A"));
    ASSERT_TRUE(deleted.ok());
    // Four units go: the main unit, the two on port 1 and the one on port 3 that addOpticalSite
    // made.
    EXPECT_EQ(*deleted, 4);
    EXPECT_EQ(unitRows(QStringLiteral("0000001A")), 0);
    EXPECT_EQ(paramRows(QStringLiteral("0000001A")), 0);
    EXPECT_EQ(unitRows(QStringLiteral("0000002B")), 1);
    // South is untouched, so the delete reaches only one DevNum.
    EXPECT_EQ(paramRows(QStringLiteral("0000002B")), m_nearRows);
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog where DevNum='0000001A'")), 1);
}

// A statement failing part way (the Nth insert, a delete) leaves the database as it was.
TEST_F(SiteStoreTest, AFailingWriteLeavesNothingHalfWritten)
{
    addOpticalSite(siteRecord(QStringLiteral("North"), QStringLiteral("0000001A"), 0, 0));
    const int unitsBefore = count(QStringLiteral("select count(*) from Tab_DevInfo"));
    const int paramsBefore = count(QStringLiteral("select count(*) from Tab_DevParam"));
    const auto unchanged = [&] {
        EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevInfo")), unitsBefore);
        EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevParam")), paramsBefore);
        EXPECT_EQ(unitRows(QStringLiteral("0000001A")), 4);
        // North's parameter rows are one near template set for the main unit and one far set for
        // each of its three optical units.
        EXPECT_EQ(paramRows(QStringLiteral("0000001A")), m_nearRows + 3 * m_farRows);
    };

    // The failure is placed on the first, a middle and the last template insert of a new unit.
    for (const int failingInsert : {1, m_nearRows / 2, m_nearRows}) {
        SCOPED_TRACE(failingInsert);
        // The temporary trigger aborts an insert once the new row's DevNum already has
        // failingInsert-1 rows. With failingInsert 1 the threshold is 0, so the very first insert
        // fails; with m_nearRows only the last near template row fails. The raise message is
        // looked for in the error text below.
        exec(QStringLiteral("create temp trigger fail_insert before insert on Tab_DevParam "
                            "when (select count(*) from Tab_DevParam where DevNum=new.DevNum) >= %1 "
                            "begin select raise(abort, 'disk says no'); end")
                 .arg(failingInsert - 1));
        auto created = saveSite(*m_db, siteRecord(QStringLiteral("South"), QStringLiteral("0000002B"), 1, 0),
                                std::nullopt, false);
        // Creating South must fail without leaving any of its earlier inserts behind, which
        // unchanged() checks through the table totals.
        EXPECT_FALSE(created.ok());
        // Editing removes the old rows first: they must come back.
        auto edited = saveSite(*m_db, siteRecord(QStringLiteral("Nord"), QStringLiteral("0000003C"), 0, 0),
                               QStringLiteral("0000001A"), false);
        ASSERT_FALSE(edited.ok());
        EXPECT_TRUE(edited.error().text.contains(QStringLiteral("disk says no"))) << edited.error().text.toStdString();
        unchanged();
        // Dropping the trigger lets the next pass create it again with a new threshold.
        exec(QStringLiteral("drop trigger fail_insert"));
    }

    // Deleting fails when it reaches the unit with sub number '31', after other rows of the site
    // may already be gone; unchanged() shows that all of them are back.
    exec(QStringLiteral("create temp trigger fail_delete before delete on Tab_DevInfo when old.SubDevNum='31' "
                        "begin select raise(abort, 'locked'); end"));
    EXPECT_FALSE(deleteSite(*m_db, QStringLiteral("0000001A")).ok());
    unchanged();
}

TEST_F(SiteStoreTest, MapCellsComeFromOneReadAndKeepTheirPlaces)
{
    // North is stored with a lower-case number at column 9, row 19, which must lie inside the
    // grid, while column 10 below lies outside.
    ASSERT_TRUE(createSite(*m_db, siteRecord(QStringLiteral("North"), QStringLiteral("0000001a"), 9, 19)).ok());
    ASSERT_TRUE(createSite(*m_db, siteRecord(QStringLiteral("South"), QStringLiteral("0000002B"), 0, 0)).ok());
    // A site without a cell, one outside the grid and one on a taken cell are left off.
    UnitRecord nowhere = siteRecord(QStringLiteral("Nowhere"), QStringLiteral("0000003C"), 0, 0);
    nowhere.col.reset();
    ASSERT_TRUE(createSite(*m_db, nowhere).ok());
    ASSERT_TRUE(createSite(*m_db, siteRecord(QStringLiteral("Outside"), QStringLiteral("0000004D"), 10, 0)).ok());
    // Second asks for the cell South already holds; South keeps it and Second is counted as left
    // off.
    ASSERT_TRUE(createSite(*m_db, siteRecord(QStringLiteral("Second"), QStringLiteral("0000005E"), 0, 0)).ok());

    auto map = readSiteMap(*m_db);
    ASSERT_TRUE(map.ok());
    EXPECT_EQ(map->siteCount, 2);
    // Three are left off: Nowhere without a column, Outside at column 10 and Second on the taken
    // cell.
    EXPECT_EQ(map->leftOff, 3);
    ASSERT_TRUE(map->at(9, 19).has_value());
    EXPECT_EQ(map->at(9, 19)->devName, QStringLiteral("North"));
    // The cell text keeps the number's stored case and pads it with leading spaces.
    EXPECT_EQ(siteCellText(map->at(9, 19)->devNum), QStringLiteral("     0000001a"));
    EXPECT_EQ(map->at(0, 0)->devName, QStringLiteral("South"));
    EXPECT_FALSE(map->at(1, 0).has_value());
}

// Each site's alarm flag uses that site's own optical counts, whichever site is current.
TEST_F(SiteStoreTest, AlarmFlagUsesEachSitesOwnCounts)
{
    addOpticalSite(siteRecord(QStringLiteral("North"), QStringLiteral("0000001A"), 0, 0));
    ASSERT_TRUE(createSite(*m_db, siteRecord(QStringLiteral("South"), QStringLiteral("0000002B"), 1, 0)).ok());
    // Reads the map afresh on each call, so every check sees the rows as they were updated just
    // before; the cell at the given column in row 0 must exist.
    const auto alarmOf = [&](int column) {
        auto map = readSiteMap(*m_db);
        EXPECT_TRUE(map.ok());
        return map->at(column, 0)->alarm;
    };
    EXPECT_FALSE(alarmOf(0));
    // Unit '31' is North's port-3 unit; its alarm raises North's flag at column 0 but not South's
    // at column 1.
    exec(QStringLiteral("update Tab_DevInfo set AlarmStatus='Alarm' where DevNum='0000001a' and SubDevNum='31'"));
    EXPECT_TRUE(alarmOf(0));
    EXPECT_FALSE(alarmOf(1));
    // A unit beyond the stored count of its port does not count.
    exec(QStringLiteral("update Tab_DevInfo set AlarmStatus='Normal'"));
    exec(QStringLiteral("update Tab_DevInfo set Op3SubDevNum=0 where DevNum='0000001A' and SubDevNum='00'"));
    // Even with every '31' row in Alarm, North's flag stays clear, because port 3 now counts no
    // units.
    exec(QStringLiteral("update Tab_DevInfo set AlarmStatus='Alarm' where SubDevNum='31'"));
    EXPECT_FALSE(alarmOf(0));
    // Only the exact text "Alarm" is an alarm.
    exec(QStringLiteral("update Tab_DevInfo set AlarmStatus='alarm' where DevNum='0000002B'"));
    EXPECT_FALSE(alarmOf(1));
    exec(QStringLiteral("update Tab_DevInfo set AlarmStatus='Alarm' where DevNum='0000002B'"));
    EXPECT_TRUE(alarmOf(1));
    // Keys written in lower case still name the site's unit; a text that is no device number
    // names none.
    exec(QStringLiteral("update Tab_DevInfo set AlarmStatus='Normal'"));
    // Port 1's stored count is raised to 12 so that unit '12' counts; that row is then given a
    // lower-case site number and the sub number '1g'.
    exec(QStringLiteral("update Tab_DevInfo set Op1SubDevNum=12 where DevNum='0000001A' and SubDevNum='00'"));
    exec(QStringLiteral("update Tab_DevInfo set DevNum='0000001a', SubDevNum='1g', AlarmStatus='Alarm' "
                        "where DevNum='0000001A' and SubDevNum='12'"));
    // '1g' names no unit, so North stays clear.
    EXPECT_FALSE(alarmOf(0));
    exec(QStringLiteral("update Tab_DevInfo set SubDevNum='1b' where SubDevNum='1g'"));
    // Renamed to '1b', the lower-case row counts for North, while South stays clear.
    EXPECT_TRUE(alarmOf(0));
    EXPECT_FALSE(alarmOf(1));
}

TEST(StatusDot, ColourOverTheLinkConnectionAndAlarm)
{
    const QColor grey(160, 160, 160);
    // Each case holds the network flag, the connection text and the alarm, with the colour
    // expected; nullopt means no dot.
    struct Case
    {
        bool network;
        const char *status;
        bool alarm;
        std::optional<QColor> colour;
    };
    // With network false, only the alarm picks the colour, whatever the connection text. With
    // network true, an exact 'Connected' picks by alarm, 'Disconnected' gives the grey passed in,
    // and any other text, empty and lower-case 'connected' included, gives no colour.
    const Case cases[] = {
        {false, "Disconnected", true, AlarmDotColour},  {false, "", false, NormalDotColour},
        {false, "Connected", false, NormalDotColour},   {true, "Connected", true, AlarmDotColour},
        {true, "Connected", false, NormalDotColour},    {true, "Disconnected", true, grey},
        {true, "Disconnected", false, grey},            {true, "", true, std::nullopt},
        {true, "connected", false, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(statusDotColour(c.network, QString::fromLatin1(c.status), c.alarm, grey), c.colour)
            << c.network << ' ' << c.status << ' ' << c.alarm;
    }
}

} // namespace
} // namespace rm::test
