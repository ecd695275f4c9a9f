// The shipped parameter templates against the rules that bind them: the value codec walks an
// answer by the width its decoding table fixes for a code, and a query carries the width of the
// row's data type, so the two must agree for every row; every alarm code a unit may report has
// its "Alarm Status" row in both templates and its column in Tab_DevInfo.

#include "support/qstring_print.h"
#include "support/store_fixture.h"

#include "protocol/value_codec.h"
#include "store/store_keys.h"
#include "store/store_schema.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace rm {
namespace {

using test::StoreTest;

// Codes the decoding table does not list: their answers are walked by their own length byte,
// which a query of the data type's width makes right. Only the authentication switch is such a
// code; it is read and set through the command panel, never shown as a decoded text.
const QSet<std::uint16_t> CodesWalkedByLength{0x0A02};

class TemplatesTest : public StoreTest
{
protected:
    // Rows come back in rowid order, so failures are reported in the same order from run to run.
    Rows templateRows(const QString &table)
    {
        auto rows = db().exec(QStringLiteral("select * from %1 order by rowid").arg(table));
        EXPECT_TRUE(rows.ok());
        return rows ? rows.value() : Rows();
    }
};

TEST_F(TemplatesTest, templatesHoldTheParametersOfAMainAndARemoteUnit)
{
    // Adding a row to or removing a row from either template changes these counts, and the numbers
    // here must then be changed with it.
    EXPECT_EQ(templateRows(QStringLiteral("Tab_NearAllParam")).size(), 113);
    EXPECT_EQ(templateRows(QStringLiteral("Tab_FarAllParam")).size(), 57);
}

TEST_F(TemplatesTest, dataTypeWidthEqualsDecodedWidthOfEveryCode)
{
    for (const QString &table : {QStringLiteral("Tab_NearAllParam"), QStringLiteral("Tab_FarAllParam")}) {
        for (const Row &row : templateRows(table)) {
            const QString codeText = row.text(u"ParamCode");
            bool ok = false;
            // ParamCode is stored as hex text, so "0A16" parses to 0x0A16. Text that is not hex
            // stops the whole test.
            const auto code = static_cast<std::uint16_t>(codeText.toUInt(&ok, 16));
            ASSERT_TRUE(ok) << table.toStdString() << " " << codeText.toStdString();
            const int typeWidth = DataTypeWidth(row.text(u"ParamDataType"));
            // Every row's data type must give a positive width.
            EXPECT_GT(typeWidth, 0) << table.toStdString() << " " << codeText.toStdString();
            const auto decodedWidth = DecodedContentWidth(code);
            // When the decoding table lists the code, its width must equal the type's. Otherwise
            // the code must be one that is walked by its length byte.
            if (decodedWidth) {
                EXPECT_EQ(typeWidth, *decodedWidth) << table.toStdString() << " " << codeText.toStdString()
                                                    << " " << row.text(u"ParamDataType").toStdString();
            } else {
                EXPECT_TRUE(CodesWalkedByLength.contains(code))
                    << table.toStdString() << " " << codeText.toStdString()
                    << " is not in the decoding table";
            }
        }
    }
}

TEST_F(TemplatesTest, everyAlarmCodeHasItsRowInBothTemplatesAndItsColumn)
{
    auto columns = db().exec(QStringLiteral("select * from Tab_DevInfo"));
    ASSERT_TRUE(columns.ok());
    for (const QString &table : {QStringLiteral("Tab_NearAllParam"), QStringLiteral("Tab_FarAllParam")}) {
        // Every code from FirstAlarmCode through LastAlarmCode must have exactly one row in each
        // template, and that row must be in the Alarm Status class, enabled for alarms, with an
        // empty SetValue and a matching column in Tab_DevInfo.
        for (std::uint16_t code = FirstAlarmCode; code <= LastAlarmCode; ++code) {
            auto rows = db().exec(QStringLiteral("select * from %1 where ParamCode=?").arg(table),
                                  {objectCodeText(code)});
            ASSERT_TRUE(rows.ok());
            ASSERT_EQ(rows->size(), 1) << table.toStdString() << " " << objectCodeText(code).toStdString();
            const Row &row = rows->at(0);
            EXPECT_EQ(row.text(u"ParamClass"), QString(AlarmStatusClass));
            EXPECT_TRUE(row.flag(u"AlarmEnable"));
            EXPECT_EQ(row.text(u"SetValue"), QString());
            EXPECT_TRUE(columns->columns.contains(alarmColumnName(code).value()));
        }
    }
    // And no "Alarm Status" row without a column.
    for (const QString &table : {QStringLiteral("Tab_NearAllParam"), QStringLiteral("Tab_FarAllParam")}) {
        // Each template must have exactly AlarmColumnCount rows in the Alarm Status class, so no
        // such row exists beyond the ones the columns allow.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where ParamClass=?").arg(table),
                         {QString(AlarmStatusClass)})
                      .toInt(),
                  AlarmColumnCount);
    }
}

TEST_F(TemplatesTest, rowsCarryTheDefaultsOfTheDictionary)
{
    // The seven classes a template row may belong to; any other ParamClass text fails.
    const QSet<QString> classes{DeviceInformationClass,
                                NetworkParameterClass,
                                RealtimeParametersClass,
                                AlarmStatusClass,
                                ThresholdsClass,
                                FrequencyClass,
                                OtherClass};
    // Codes must be four upper-case hex digits: "0a16" fails here even though lookups ignore case.
    const QRegularExpression codeForm(QStringLiteral("^[0-9A-F]{4}$"));
    for (const QString &table : {QStringLiteral("Tab_NearAllParam"), QStringLiteral("Tab_FarAllParam")}) {
        for (const Row &row : templateRows(table)) {
            const std::string where = table.toStdString() + " " + row.text(u"ParamCode").toStdString();
            EXPECT_TRUE(codeForm.match(row.text(u"ParamCode")).hasMatch()) << where;
            EXPECT_TRUE(classes.contains(row.text(u"ParamClass"))) << where;
            EXPECT_FALSE(row.text(u"ParamName").isEmpty()) << where;
            EXPECT_FALSE(row.flag(u"SelectFlag")) << where;
            EXPECT_FALSE(row.flag(u"WriteOnly")) << where;
            EXPECT_EQ(row.text(u"QueryValue"), QString()) << where;
            EXPECT_EQ(row.text(u"SetValue"), QString()) << where;
            // AlarmEnable must be true on every Alarm Status row and false on every row of any
            // other class.
            EXPECT_EQ(row.flag(u"AlarmEnable"), row.text(u"ParamClass") == AlarmStatusClass) << where;
            // A capital W would make the encoder treat the value as watts.
            EXPECT_FALSE(row.text(u"ParamUnit").contains(u'W')) << where;
        }
    }
}

TEST_F(TemplatesTest, remoteRowsAreCopiesOfTheMainUnitRows)
{
    // The left join gives nulls for a remote code that is missing from the main template. Since
    // '=' with a null yields null, which reads back as 0, every compared field must be equal and
    // non-null in both rows.
    auto pairs = db().exec(QStringLiteral(
        "select f.ParamCode, f.ParamClass = n.ParamClass and f.ParamName = n.ParamName "
        "and f.ParamDataType = n.ParamDataType and f.ParamUnit = n.ParamUnit and f.Scale = n.Scale "
        "and f.Min = n.Min and f.Max = n.Max and f.ReadOnly = n.ReadOnly and f.WriteOnly = n.WriteOnly "
        "and f.AlarmEnable = n.AlarmEnable "
        "from Tab_FarAllParam f left join Tab_NearAllParam n on n.ParamCode = f.ParamCode"));
    ASSERT_TRUE(pairs.ok());
    ASSERT_FALSE(pairs->isEmpty());
    // Column 1 is the combined comparison, and 1 means every field matched.
    for (const Row &row : *pairs)
        EXPECT_EQ(row.value(1).toInt(), 1) << row.text(u"ParamCode").toStdString();
}

TEST_F(TemplatesTest, scaledThresholdsAndRangesAreAsTheEncoderReadsThem)
{
    // Each case holds a row's expected fields as stored text; an empty string means the field must
    // read back empty.
    struct Case
    {
        const char *code;
        const char *type;
        const char *unit;
        const char *scale;
        const char *min;
        const char *max;
        bool readOnly;
    };
    // Spot checks covering each shape: unscaled and scaled ranges, signed ranges, a degree-sign
    // unit, a hex display, read-only rows with no range, and a non-numeric type.
    const Case cases[] = {
        {"0101", "uint4", "Hex", "", "", "", false},
        {"0131", "uint2", "", "", "0", "65535", false},
        {"0440", "uint1", "dB", "", "0", "31", false},
        {"0450", "uint1", "", "Scale 10", "1.0", "3.0", false},
        {"0451", "sint1", "dBm", "", "-60", "10", false},
        {"0456", "sint1", "°C", "", "0", "100", false},
        {"0AA0", "sint2", "dBm", "Scale 10", "-120.0", "-50.0", false},
        {"0501", "sint1", "°C", "", "", "", true},
        {"0B4C", "macaddress", "", "", "", "", true},
        {"0A10", "uint4", "Hz", "", "", "", false},
    };
    // Only the main-unit template is looked up here; the remote template is held to it by the copy
    // test above.
    for (const Case &c : cases) {
        auto rows = db().exec(QStringLiteral("select * from Tab_NearAllParam where ParamCode=?"),
                              {QString::fromUtf8(c.code)});
        ASSERT_TRUE(rows.ok());
        ASSERT_EQ(rows->size(), 1) << c.code;
        const Row &row = rows->at(0);
        EXPECT_EQ(row.text(u"ParamDataType"), QString::fromUtf8(c.type)) << c.code;
        EXPECT_EQ(row.text(u"ParamUnit"), QString::fromUtf8(c.unit)) << c.code;
        EXPECT_EQ(row.text(u"Scale"), QString::fromUtf8(c.scale)) << c.code;
        EXPECT_EQ(row.text(u"Min"), QString::fromUtf8(c.min)) << c.code;
        EXPECT_EQ(row.text(u"Max"), QString::fromUtf8(c.max)) << c.code;
        // ReadOnly is read as a flag and compared with the expected bool.
        EXPECT_EQ(row.flag(u"ReadOnly"), c.readOnly) << c.code;
    }
}

} // namespace
} // namespace rm
