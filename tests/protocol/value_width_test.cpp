// The width contract between queries and answers: a query of a template row carries
// DataTypeWidth(ParamDataType) bytes, and the answer's object walk advances by
// DecodedContentWidth(code). If the two differ, every object after it is read at the wrong place.

#include "protocol/value_codec.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>

namespace rm {
namespace {

// One row of the width table: a code and the data type its template row uses.
struct TemplateCode {
    std::uint16_t code = 0;
    QString dataType;
};

// Reads `hex-code type` lines and skips blank lines, lines starting with '#' and lines without
// exactly two parts. It then adds codes 0x0301 to 0x0326, 38 codes, as uint1.
std::vector<TemplateCode> templateCodes()
{
    std::vector<TemplateCode> codes;
    QFile file(QStringLiteral(RM_SOURCE_DIR "/tests/protocol/vectors/value_widths.txt"));
    // If the file does not open, nothing is returned, not even the added range, so the size check
    // in the test fails.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return codes;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        if (parts.size() != 2)
            continue;
        // toUInt with base 16 returns 0 for text that is not hex, so such a line becomes code 0.
        codes.push_back({static_cast<std::uint16_t>(parts[0].toUInt(nullptr, 16)), parts[1]});
    }
    for (std::uint16_t code = 0x0301; code <= 0x0326; ++code)
        codes.push_back({code, QStringLiteral("uint1")});
    return codes;
}

TEST(ValueWidth, TemplateTypesMatchDecodingTable)
{
    const auto codes = templateCodes();
    // Guards against a missing or nearly empty vector file.
    ASSERT_GT(codes.size(), 100u);
    for (const TemplateCode &t : codes) {
        // Prints the code as four zero-padded hex digits, e.g. 0x0301 as "code 0301 type uint1".
        SCOPED_TRACE(QStringLiteral("code %1 type %2").arg(t.code, 4, 16, QLatin1Char('0')).arg(t.dataType).toStdString());
        const int typeWidth = DataTypeWidth(t.dataType);
        EXPECT_GT(typeWidth, 0);
        // has_value is asserted first, so the dereference on the next line is reached only when
        // the code has a width.
        ASSERT_TRUE(DecodedContentWidth(t.code).has_value());
        EXPECT_EQ(*DecodedContentWidth(t.code), typeWidth);
        // The query side must agree too, so a query and its answer walk the same number of bytes.
        EXPECT_EQ(QueryContentWidth(t.code, t.dataType), typeWidth);
    }
}

// Includes "", "text" and "0". Whatever DataTypeWidth gives for a type, the content must be that
// many zero bytes, and an empty array when it is 0.
TEST(ValueWidth, WidthOnlyModeGivesZeroedContentOfTheTypeWidth)
{
    for (const char *type : {"bit", "uint1", "sint1", "uint2", "sint2", "uint3", "uint4", "sint4",
                             "str20", "ipaddress", "macaddress", "float", "0", "", "text"}) {
        SCOPED_TRACE(type);
        // Width-only mode never reads the value: a value that would not encode is fine.
        const EncodedValue encoded =
            EncodeValue(0x0151, QStringLiteral("not a value"), QString::fromLatin1(type), QString(),
                        EncodeMode::WidthOnly);
        EXPECT_EQ(encoded.width, DataTypeWidth(QString::fromLatin1(type)));
        EXPECT_EQ(encoded.content, QByteArray(encoded.width, '\0'));
    }
}

// The rows pin range edges: the last code inside a range and the first one past it. std::nullopt
// means the code has no width at all, while 0x0BA0 has a width of 0.
TEST(ValueWidth, DecodedWidthOfRangesAndUnlistedCodes)
{
    struct Row { std::uint16_t code; std::optional<int> width; };
    const Row rows[] = {
        {0x0201, 1}, {0x02FF, 1}, {0x0301, 1}, {0x03FF, 1}, {0x0410, 2}, {0x042F, 2},
        {0x0430, 2}, {0x0431, std::nullopt}, {0x0A10, 4}, {0x0A11, std::nullopt},
        {0x0A18, 4}, {0x0A1B, 4}, {0x0A1C, std::nullopt}, {0x0B4C, 6}, {0x0BA0, 0},
        {0x0000, std::nullopt}, {0x0009, std::nullopt}, {0x0FFF, std::nullopt},
        // the error bits of an answer's code are not part of the code
        {0x3301, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(DecodedContentWidth(r.code), r.width);
    }
}

// Every code from 0 to 0x0FFF gets sample content of its decoded width, and an unlisted code gets
// an empty array through value_or(0).
TEST(ValueWidth, SampleContentHasTheDecodedWidthAndPlausibleValues)
{
    for (int code = 0; code <= 0x0FFF; ++code) {
        const auto c = static_cast<std::uint16_t>(code);
        EXPECT_EQ(SampleContent(c).size(), DecodedContentWidth(c).value_or(0)) << code;
    }
    // Builds one whole object as an answer carries it: a length byte, the code low byte first,
    // then the content. It returns the decoded text.
    const auto text = [](std::uint16_t code) {
        QByteArray object;
        const QByteArray content = SampleContent(code);
        // The length counts the three header bytes, e.g. 4 for one byte of content.
        object.append(static_cast<char>(3 + content.size()));
        object.append(static_cast<char>(code & 0xFF));
        object.append(static_cast<char>(code >> 8));
        object.append(content);
        return DecodeObjectText(code, object).text.toStdString();
    };
    EXPECT_EQ(text(0x0501), "35");
    EXPECT_EQ(text(0x0505), "33");
    EXPECT_EQ(text(0x0506), "1.2");
    EXPECT_EQ(text(0x0301), "Normal");
    EXPECT_EQ(text(0x0326), "Normal");
    EXPECT_EQ(text(0x0003), "Band selective repeater");
    EXPECT_EQ(text(0x0A1A), "25");
}

} // namespace
} // namespace rm
