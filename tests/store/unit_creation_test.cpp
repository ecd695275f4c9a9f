// Units made from the templates: the keys and unit names each kind of unit gets, a full copy of
// its template, and the templates left as they were.

#include "support/qstring_print.h"
#include "support/store_fixture.h"

#include "store/store_keys.h"
#include "store/unit_creation.h"
#include "store/unit_statements.h"

#include <gtest/gtest.h>

#include <functional>

namespace rm {
namespace {

using test::StoreTest;

// The site key in the eight-digit upper-case hex form that siteNumberText gives for 0x0000ABCD.
const QString Site = QStringLiteral("0000ABCD");
// The plain site name; the unit names asserted below are this name followed by "Remote" and a
// number.
const QString Name = QStringLiteral("North1");

class UnitCreationTest : public StoreTest
{
protected:
    // The table name is spliced in with arg because an SQL placeholder cannot stand for a table
    // name.
    int count(const QString &table)
    {
        return scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
    }

    // Every template column of the unit's rows, in ParamCode order, with the keys left out.
    QList<QVariantList> bodyOf(const QString &sql, const QVariantList &bindings)
    {
        auto rows = db().exec(sql, bindings);
        // error() is only read when the query failed; on success an empty message is streamed.
        EXPECT_TRUE(rows.ok()) << (rows ? "" : rows.error().text.toStdString());
        QList<QVariantList> body;
        if (rows) {
            // Dropping the first three values of each row lets template rows and unit rows be
            // compared whole, which holds only while both tables share their columns from the
            // fourth on.
            for (const Row &row : *rows)
                body.append(row.values().mid(3));
        }
        return body;
    }
    QList<QVariantList> templateBody(const QString &table)
    {
        // Ordered by ParamCode, as unitBody is, so the two lists line up row by row.
        return bodyOf(QStringLiteral("select * from %1 order by ParamCode").arg(table), {});
    }
    QList<QVariantList> unitBody(const QString &devNum, const QString &subDevNum, const QString &unitName)
    {
        // DevName here is the unit name, e.g. "North1Remote2", not the plain site name.
        return bodyOf(
            QStringLiteral("select * from Tab_DevParam where DevNum=? and SubDevNum=? and DevName=? "
                           "order by ParamCode"),
            {devNum, subDevNum, unitName});
    }
    // Joins every value of both template tables, '|' after each value and a newline after each
    // row, in rowid order, so any changed, added or removed row changes the string.
    QString templateSnapshot()
    {
        QString all;
        for (const QString &table : {QStringLiteral("Tab_NearAllParam"), QStringLiteral("Tab_FarAllParam")}) {
            auto rows = db().exec(QStringLiteral("select * from %1 order by rowid").arg(table));
            EXPECT_TRUE(rows.ok());
            for (const Row &row : *rows) {
                for (const QVariant &v : row.values())
                    all += v.toString() + u'|';
                all += u'\n';
            }
        }
        return all;
    }
};

// Site numbers are padded to eight hex digits, device numbers to two and object codes to four:
// 0x12345 gives "00012345" and 2 gives "02".
TEST(UnitKeysTest, keysAreFixedWidthUpperCaseHex)
{
    EXPECT_EQ(siteNumberText(0x0000ABCD), QStringLiteral("0000ABCD"));
    EXPECT_EQ(siteNumberText(0x12345), QStringLiteral("00012345"));
    EXPECT_EQ(deviceNumberText(0x21), QStringLiteral("21"));
    EXPECT_EQ(deviceNumberText(2), QStringLiteral("02"));
    EXPECT_EQ(objectCodeText(0x0A16), QStringLiteral("0A16"));
    EXPECT_EQ(UnitKey::of(0xABCD, 0x21), (UnitKey{QStringLiteral("0000ABCD"), QStringLiteral("21")}));
}

// The optical device number puts the port in the high hex digit and the unit in the low one (port
// 2 unit 1 gives 0x21, port 4 unit 15 gives 0x4F), while the unit name writes both in decimal;
// ports 0 and 5 give no number.
TEST(UnitKeysTest, unitNamesAndDeviceNumbers)
{
    EXPECT_EQ(remoteUnitName(Name, 2), QStringLiteral("North1Remote2"));
    EXPECT_EQ(opticalUnitName(Name, 1, 3), QStringLiteral("North1Remote13"));
    EXPECT_EQ(opticalDeviceNumber(2, 1), std::optional<std::uint8_t>(0x21));
    EXPECT_EQ(opticalDeviceNumber(4, 15), std::optional<std::uint8_t>(0x4F));
    EXPECT_EQ(opticalDeviceNumber(0, 1), std::nullopt);
    EXPECT_EQ(opticalDeviceNumber(5, 1), std::nullopt);
    EXPECT_EQ(opticalDeviceNumber(1, 16), std::nullopt); // would be the first unit of port 2
}

// One unit is created per case in the same database, so counts are taken as differences before and
// after each creation.
TEST_F(UnitCreationTest, eachKindOfUnitGetsItsKeysNameAndAFullTemplateCopy)
{
    struct Case
    {
        const char *what;
        std::function<DbResult<int>(Database &)> create;
        // Remote unit 16 becomes "10", its number in two hex digits; optical port 4 unit 15
        // becomes "4F".
        const char *subDevNum;
        // For port 4 unit 15 the name is "North1Remote415", decimal digits, unlike the hex device
        // number.
        QString unitName;
        const char *templateTable;
    };
    const Case cases[] = {
        {"main unit", [](Database &d) { return createMainUnitParams(d, Site, Name); }, "00", Name,
         "Tab_NearAllParam"},
        {"remote unit 2", [](Database &d) { return createRemoteUnitParams(d, Site, Name, 2); }, "02",
         QStringLiteral("North1Remote2"), "Tab_FarAllParam"},
        {"remote unit 16", [](Database &d) { return createRemoteUnitParams(d, Site, Name, 16); }, "10",
         QStringLiteral("North1Remote16"), "Tab_FarAllParam"},
        {"port 2 unit 1", [](Database &d) { return createOpticalUnitParams(d, Site, Name, 2, 1); }, "21",
         QStringLiteral("North1Remote21"), "Tab_FarAllParam"},
        {"port 1 unit 3", [](Database &d) { return createOpticalUnitParams(d, Site, Name, 1, 3); }, "13",
         QStringLiteral("North1Remote13"), "Tab_FarAllParam"},
        {"port 4 unit 15", [](Database &d) { return createOpticalUnitParams(d, Site, Name, 4, 15); }, "4F",
         QStringLiteral("North1Remote415"), "Tab_FarAllParam"},
    };
    // Taken once before all six cases, so the final check covers every creation.
    const QString before = templateSnapshot();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString table = QString::fromLatin1(c.templateTable);
        // Rows already present from earlier cases; the difference below counts only this case's
        // rows.
        const int made = count(QStringLiteral("Tab_DevParam"));
        auto created = c.create(db());
        ASSERT_TRUE(created.ok()) << created.error().text.toStdString();
        // The value returned is the number of rows inserted, one per template row.
        EXPECT_EQ(created.value(), count(table));
        EXPECT_EQ(count(QStringLiteral("Tab_DevParam")) - made, count(table));
        EXPECT_EQ(unitBody(Site, QString::fromLatin1(c.subDevNum), c.unitName), templateBody(table));
    }
    // Creating units must only read the templates.
    EXPECT_EQ(templateSnapshot(), before);
}

TEST_F(UnitCreationTest, aWholeSiteGetsItsUnitRowsAndTheParametersOfEachUnit)
{
    UnitRecord site;
    site.devName = Name;
    site.devNum = Site;
    site.devType = QStringLiteral("Band selective repeater");
    site.ipAddress = QStringLiteral("192.168.1.120");
    site.ipPort = QStringLiteral("5000");
    site.col = 3;
    site.row = 1;
    site.farNum = 2;
    // With farNum 2 the site gets its main unit plus remote units 1 and 2.
    auto created = createSite(db(), site);
    ASSERT_TRUE(created.ok()) << created.error().text.toStdString();
    const int near = count(QStringLiteral("Tab_NearAllParam"));
    const int far = count(QStringLiteral("Tab_FarAllParam"));
    // With N rows in the near template and F in the far one, that is N + 2F rows, one template
    // copy per unit.
    EXPECT_EQ(created.value(), near + 2 * far);

    // The unit rows come back ordered by SubDevNum, and each carries the site's own fields.
    auto units = siteUnits(db(), Site);
    ASSERT_TRUE(units.ok());
    ASSERT_EQ(units->size(), 3);
    const QStringList subDevNums{"00", "01", "02"};
    for (int i = 0; i < 3; ++i) {
        const Row &unit = units->at(i);
        EXPECT_EQ(unit.text(u"SubDevNum"), subDevNums.at(i));
        EXPECT_EQ(unit.text(u"DevName"), Name); // the plain site name in every row
        EXPECT_EQ(unit.text(u"IPAddress"), site.ipAddress);
        EXPECT_EQ(unit.integer(u"FarNum"), 2);
        EXPECT_EQ(unit.integer(u"Col"), 3);
        // A newly created unit starts disconnected.
        EXPECT_EQ(unit.text(u"ConnectStatus"), QStringLiteral("Disconnected"));
    }

    // The unit names appear only in the parameter rows, so they are read by grouping those rows
    // per unit, with one row count per unit.
    auto names =
        db().exec(QStringLiteral("select DevName, SubDevNum, count(*) from Tab_DevParam where DevNum=? "
                                 "group by DevName, SubDevNum order by SubDevNum"),
                  {Site});
    ASSERT_TRUE(names.ok());
    ASSERT_EQ(names->size(), 3);
    EXPECT_EQ(names->at(0).values(), (QVariantList{Name, QStringLiteral("00"), near}));
    EXPECT_EQ(names->at(1).values(),
              (QVariantList{QStringLiteral("North1Remote1"), QStringLiteral("01"), far}));
    EXPECT_EQ(names->at(2).values(),
              (QVariantList{QStringLiteral("North1Remote2"), QStringLiteral("02"), far}));
}

TEST_F(UnitCreationTest, opticalPortUnitsGetUnitRowsAndParameters)
{
    // Port 1 with two units yields units "11" and "12"; the later call for port 3 with one unit
    // adds "31".
    auto created = createOpticalUnits(db(), Site, Name, 1, 2);
    ASSERT_TRUE(created.ok()) << created.error().text.toStdString();
    auto third = createOpticalUnits(db(), Site, Name, 3, 1);
    ASSERT_TRUE(third.ok()) << third.error().text.toStdString();

    auto units = siteUnits(db(), Site);
    ASSERT_TRUE(units.ok());
    QStringList keys;
    for (const Row &unit : *units)
        keys << unit.text(u"SubDevNum") + u' ' + unit.text(u"DevName");
    EXPECT_EQ(keys, (QStringList{"11 North1", "12 North1", "31 North1"}));

    auto names =
        db().exec(QStringLiteral("select distinct SubDevNum, DevName from Tab_DevParam order by SubDevNum"));
    ASSERT_TRUE(names.ok());
    QStringList units2;
    for (const Row &row : *names)
        units2 << row.text(u"SubDevNum") + u' ' + row.text(u"DevName");
    // The unit rows keep the plain name; only the parameter rows carry the per-unit names.
    EXPECT_EQ(units2, (QStringList{"11 North1Remote11", "12 North1Remote12", "31 North1Remote31"}));
}

TEST_F(UnitCreationTest, aUnitIsNotCreatedTwiceNorOutOfRange)
{
    // This unit exists from now on, so the second attempt below must clash with it.
    ASSERT_TRUE(createRemoteUnitParams(db(), Site, Name, 1).ok());
    const int rows = count(QStringLiteral("Tab_DevParam"));

    auto again = createRemoteUnitParams(db(), Site, Name, 1);
    EXPECT_FALSE(again.ok());
    // The duplicate is refused by a UNIQUE constraint, whose message reaches the caller.
    EXPECT_TRUE(again.error().text.contains(QLatin1StringView("UNIQUE"))) << again.error().text.toStdString();

    // Remote units 0 and 17 are refused, and so are optical port 5 and optical unit 16.
    EXPECT_FALSE(createRemoteUnitParams(db(), Site, Name, 0).ok());
    EXPECT_FALSE(createRemoteUnitParams(db(), Site, Name, 17).ok());
    EXPECT_FALSE(createOpticalUnitParams(db(), Site, Name, 5, 1).ok());
    EXPECT_FALSE(createOpticalUnitParams(db(), Site, Name, 1, 16).ok());

    // A site whose second remote unit exists already: nothing of it is kept.
    UnitRecord site;
    site.devName = Name;
    site.devNum = Site;
    site.farNum = 1;
    // createSite fails on the existing unit and undoes all it had written: no new parameter rows,
    // no unit rows, and no transaction left open.
    EXPECT_FALSE(createSite(db(), site).ok());
    EXPECT_EQ(count(QStringLiteral("Tab_DevParam")), rows);
    EXPECT_EQ(count(QStringLiteral("Tab_DevInfo")), 0);
    EXPECT_EQ(db().transactionDepth(), 0);
}

} // namespace
} // namespace rm
