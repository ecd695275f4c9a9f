// Runs the value codec cases of vectors/value_cases.txt: one test per line.

#include "protocol/value_codec.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>

#include <functional>
#include <ostream>

namespace rm {
namespace {

// One parsed line of the case file, with the channel list that was in force at that line. Moving a
// "channels" line therefore changes the cases below it.
struct Case {
    int line = 0;
    QStringList fields;             // the operation first
    QStringList frequencyChannels;  // CB_Frequency as the lines above set it
};

// Failure output names the line, not the bytes of the struct.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << "line " << c.line << ": " << c.fields.join(u" | ").toStdString();
}

// Trims the field and drops one pair of surrounding double quotes, so a field can keep leading or
// trailing spaces. A lone quote character stays as it is.
QString unquote(const QString &field)
{
    const QString t = field.trimmed();
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"'))
        return t.mid(1, t.size() - 2);
    return t;
}

std::vector<Case> loadCases()
{
    std::vector<Case> cases;
    QFile file(QStringLiteral(RM_SOURCE_DIR "/tests/protocol/vectors/value_cases.txt"));
    // An empty list makes LoadsCases fail, so a missing file does not pass silently.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return cases;   // LoadsCases fails below
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    // Cases before any "channels" line use the start-up frequency list.
    QStringList channels = FrequencyListAtStart();
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        QStringList fields;
        for (const QString &f : line.split(u'|'))
            fields << unquote(f);
        if (fields.first() == u"channels") {
            // A "channels" line rebuilds the list from its next four fields. When the rebuild
            // gives no value, the cases that follow get an empty list.
            channels = RebuildFrequencyChannelList(fields.value(1), fields.value(2), fields.value(3),
                                                   fields.value(4))
                           .value_or(QStringList{});
            continue;
        }
        cases.push_back({lineNumber, fields, channels});
    }
    return cases;
}

const std::vector<Case> &cases()
{
    // Held in a static, so the file is read once for both LoadsCases and the instantiation.
    static const std::vector<Case> all = loadCases();
    return all;
}

QByteArray bytesFromHex(const QString &text)
{
    return QByteArray::fromHex(text.toLatin1());
}

std::uint16_t codeOf(const QString &text)
{
    bool ok = false;
    // On bad hex the check fails but the test goes on, with the code that toUInt returned.
    const uint code = text.toUInt(&ok, 16);
    EXPECT_TRUE(ok) << text.toStdString();
    return static_cast<std::uint16_t>(code);
}

QString spaced(const QByteArray &bytes) { return BytesToSpacedHex(bytes); }

// Runs `op` and gives its text, or "ERROR: <text>" for a CodecError.
QString outcome(const std::function<QString()> &op)
{
    try {
        // A CodecError is turned into text, so error cases compare like any other expected value.
        return op();
    } catch (const CodecError &e) {
        return QStringLiteral("ERROR: ") + e.text();
    }
}

QString statusName(DecodeStatus status)
{
    switch (status) {
    case DecodeStatus::Decoded: return QStringLiteral("OK");
    case DecodeStatus::RunsPast: return QStringLiteral("RUNS_PAST");
    case DecodeStatus::BadLength: return QStringLiteral("BAD_LENGTH");
    case DecodeStatus::EndsWalk: return QStringLiteral("ENDS_WALK");
    }
    return {};
}

class ValueCase : public ::testing::TestWithParam<Case> {};

TEST(ValueCases, LoadsCases)
{
    EXPECT_GT(cases().size(), 100u);
}

TEST_P(ValueCase, GivesExpectedResult)
{
    const Case &c = GetParam();
    const QStringList &f = c.fields;
    const QString &op = f.first();
    // The operation is always the first field and the expected result always the last.
    const QString expected = f.last();
    SCOPED_TRACE(QStringLiteral("value_cases.txt line %1: %2").arg(c.line).arg(f.join(u" | ")).toStdString());

    QString actual;
    if (op == u"prepare") {
        ASSERT_EQ(f.size(), 9);
        const std::uint16_t code = codeOf(f[1]);
        actual = outcome([&] {
            QString v = f[7];
            // Enum text is converted to its number first. The sentinel "-1" means no conversion,
            // and the text is passed on unchanged.
            const QString number = EnumTextToNumber(code, v, c.frequencyChannels);
            if (number != u"-1")
                v = number;
            // Fields 4..6 drive the range check and scaling, and fields 2 and 3 go to the encoder
            // with the scaled value.
            const RangeCheck checked = CheckAndScaleValue(v, f[4], f[5], f[6]);
            if (!checked.inRange)
                return QStringLiteral("OUT_OF_RANGE");
            return spaced(EncodeValue(code, checked.value, f[2], f[3]).content);
        });
    } else if (op == u"scale") {
        ASSERT_EQ(f.size(), 6);
        actual = outcome([&] {
            const RangeCheck checked = CheckAndScaleValue(f[1], f[2], f[3], f[4]);
            return checked.inRange ? checked.value : QStringLiteral("OUT_OF_RANGE");
        });
    } else if (op == u"encode") {
        ASSERT_EQ(f.size(), 6);
        actual = outcome([&] {
            const EncodedValue encoded = EncodeValue(codeOf(f[1]), f[4], f[2], f[3]);
            EXPECT_EQ(encoded.width, DataTypeWidth(f[2]));
            EXPECT_EQ(encoded.content.size(), encoded.width);
            return spaced(encoded.content);
        });
    } else if (op == u"decode") {
        ASSERT_EQ(f.size(), 6);
        const QByteArray object = bytesFromHex(f[2]);
        // This call is not wrapped in `outcome`, so a CodecError thrown here fails the case
        // instead of being compared.
        const DecodedObject decoded = DecodeObjectText(codeOf(f[1]), object, c.frequencyChannels);
        EXPECT_EQ(statusName(decoded.status).toStdString(), f[3].toStdString());
        EXPECT_EQ(decoded.span, f[4].toInt());
        actual = decoded.text;
    } else if (op == u"enum") {
        ASSERT_EQ(f.size(), 4);
        actual = EnumTextToNumber(codeOf(f[1]), f[2], c.frequencyChannels);
    } else if (op == u"watt") {
        ASSERT_EQ(f.size(), 3);
        actual = outcome([&] { return QString::number(WattToDbmTenths(static_cast<std::uint16_t>(f[1].toUInt()))); });
    } else if (op == u"hex") {
        ASSERT_EQ(f.size(), 3);
        actual = outcome([&] { return QString::number(HexTextToInt(f[1])); });
    } else if (op == u"spaced") {
        ASSERT_EQ(f.size(), 3);
        actual = BytesToSpacedHex(bytesFromHex(f[1]));
    } else if (op == u"width") {
        ASSERT_EQ(f.size(), 3);
        actual = QString::number(DataTypeWidth(f[1]));
        // The width-only encode mode must agree with DataTypeWidth on the same type text.
        EXPECT_EQ(EncodeValue(0x0001, QString(), f[1], QString(), EncodeMode::WidthOnly).width,
                  f[2].toInt());
    } else if (op == u"qwidth") {
        ASSERT_EQ(f.size(), 4);
        actual = QString::number(QueryContentWidth(codeOf(f[1]), f[2]));
    } else {
        FAIL() << "unknown operation " << op.toStdString();
    }
    EXPECT_EQ(actual.toStdString(), expected.toStdString());
}

// Each instance is named after its line in the case file, so a failure points straight at that
// line.
INSTANTIATE_TEST_SUITE_P(Vectors, ValueCase, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &param) {
                             return "line_" + std::to_string(param.param.line);
                         });

} // namespace
} // namespace rm
