// The enumerations: the items of every list, and the number<->text mapping of each object code.

#include "protocol/value_codec.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace rm {
namespace {

const EnumList allLists[] = {
    EnumList::CB_Switch, EnumList::CB_AlarmStatus0, EnumList::CB_0003, EnumList::CB_PS0138,
    EnumList::CB_Cm0140, EnumList::CB_Cm0142, EnumList::CB_Alrsc0A27, EnumList::CB_0BEF,
    EnumList::CB_Frequency, EnumList::CB_Gsmfre, EnumList::CB_Dcsfre, EnumList::CB_Wcdmafre,
};

bool isChannelList(EnumList list)
{
    // These four lists start with a heading row and carry their values in two bytes; the others
    // use one.
    return list == EnumList::CB_Frequency || list == EnumList::CB_Gsmfre
           || list == EnumList::CB_Dcsfre || list == EnumList::CB_Wcdmafre;
}

QStringList channelList()
{
    // The inputs are known to be valid, so the optional is dereferenced directly: 126 channels
    // plus the heading.
    return *RebuildFrequencyChannelList(QStringLiteral("885"), QStringLiteral("930"),
                                        QStringLiteral("25"), QStringLiteral("0.2"));
}

QByteArray object(std::uint16_t code, const QByteArray &content)
{
    QByteArray bytes;
    // The length byte counts itself, the two code bytes and the content; e.g. code 0x0410 with two
    // content bytes gives 05 10 04 followed by the content.
    bytes.append(static_cast<char>(3 + content.size()));
    bytes.append(static_cast<char>(code & 0xFF));
    bytes.append(static_cast<char>(code >> 8));
    return bytes + content;
}

TEST(EnumLists, FixedItemsAreTheSystemTexts)
{
    // The items are compared exactly as the lists hold them, trailing spaces and spellings
    // included.
    EXPECT_EQ(EnumItems(EnumList::CB_Switch), (QStringList{"OFF", "ON"}));
    EXPECT_EQ(EnumItems(EnumList::CB_AlarmStatus0), (QStringList{"Normal", "Alarm"}));
    EXPECT_EQ(EnumItems(EnumList::CB_0003),
              (QStringList{"Band selective repeater", "Channel selective repeater ",
                           "Fiber optic Wired coupling local unit",
                           "Fiber optic Wireless coupling local unit",
                           "Fiber optic broadband remot unit",
                           "Fiber optic frequency-selecting remot unit", "Trunk amplifier"}));
    EXPECT_EQ(EnumItems(EnumList::CB_PS0138), (QStringList{"IP+UDP", "IP+TCP"}));
    EXPECT_EQ(EnumItems(EnumList::CB_Cm0140), (QStringList{"RS232 Local", "SMS Remote", "GPRS", "Ethernet"}));
    EXPECT_EQ(EnumItems(EnumList::CB_Cm0142), (QStringList{"Local RS232", "SMS Remote", "GPRS", "Ethernet"}));
    EXPECT_EQ(EnumItems(EnumList::CB_Alrsc0A27),
              (QStringList{"Alarm Delay 225s", "Alarm Delay 75s", "Alarm Delay 25s"}));
    EXPECT_EQ(EnumItems(EnumList::CB_0BEF), (QStringList{"WideBand Modle", "Channel Modle"}));
    // Without rebuilt channels, the frequency list holds only its heading.
    EXPECT_EQ(EnumItems(EnumList::CB_Frequency), (QStringList{"CH-NO   Uplink     Downlink"}));
    EXPECT_EQ(EnumListName(EnumList::CB_Alrsc0A27), "CB_Alrsc0A27");
}

TEST(EnumLists, FixedChannelTables)
{
    struct Table {
        EnumList list;
        qsizetype items;
        const char *heading;
        const char *first;
        const char *last;
    };
    // Each count is the heading plus the channels, e.g. 302 for CH000 to CH300.
    const Table tables[] = {
        {EnumList::CB_Gsmfre, 302, "CH-NO   Uplink    Downlink", "CH000   885.0     930.0 ",
         "CH300   915.0     960.0 "},
        {EnumList::CB_Dcsfre, 752, "CH-NO   Uplink      Downlink", "CH000   1710.0     1805.0 ",
         "CH750   1785.0     1880.0 "},
        {EnumList::CB_Wcdmafre, 602, "CH-NO   Uplink     Downlink", "CH000   1920.0     2110.0 ",
         "CH600   1980.0     2170.0 "},
    };
    // Each row has a three-digit channel, fields separated by exactly three and five spaces, and a
    // trailing space; the captured number must equal the row's position minus one.
    const QRegularExpression row(QStringLiteral(R"(^CH(\d{3})   \d{3,4}\.\d     \d{3,4}\.\d $)"));
    for (const Table &t : tables) {
        SCOPED_TRACE(EnumListName(t.list).toStdString());
        const QStringList &items = EnumItems(t.list);
        ASSERT_EQ(items.size(), t.items);
        EXPECT_EQ(items.first(), t.heading);
        EXPECT_EQ(items.at(1), t.first);
        EXPECT_EQ(items.last(), t.last);
        for (qsizetype i = 1; i < items.size(); ++i) {
            const auto match = row.match(items.at(i));
            ASSERT_TRUE(match.hasMatch()) << items.at(i).toStdString();
            EXPECT_EQ(match.captured(1).toInt(), i - 1);
        }
        // A set of the same size as the list means no item appears twice.
        EXPECT_EQ(QSet<QString>(items.begin(), items.end()).size(), items.size());
    }
    EXPECT_EQ(EnumItems(EnumList::CB_Gsmfre).at(2), "CH001   885.1     930.1 ");
}

// Every item of every list survives the set command's way (text -> number -> content) and the
// answer's way back (content -> text).
TEST(EnumMapping, EveryItemRoundTripsThroughTheObject)
{
    const QStringList channels = channelList();
    int checkedCodes = 0;
    // All codes from 0 to 0x0FFF are scanned; codes without a codec list are skipped and not
    // counted.
    for (int c = 0; c <= 0x0FFF; ++c) {
        const auto code = static_cast<std::uint16_t>(c);
        const auto list = CodecListForCode(code);
        if (!list)
            continue;
        ++checkedCodes;
        // The rebuilt channels are passed, so the frequency list has rows to check.
        const QStringList &items = EnumItems(*list, channels);
        const QString type = isChannelList(*list) ? QStringLiteral("uint2") : QStringLiteral("uint1");
        // From 0x0201 to 0x03FF the content is the item's position itself, not a number encoded
        // from text.
        const bool encoded = !(code >= 0x0201 && code <= 0x03FF);
        // Channel lists start at 1 to skip their heading row.
        for (qsizetype p = isChannelList(*list) ? 1 : 0; p < items.size(); ++p) {
            SCOPED_TRACE(QStringLiteral("code %1 item %2").arg(c, 4, 16, QLatin1Char('0')).arg(p).toStdString());
            QByteArray content;
            if (encoded) {
                const QString number = EnumTextToNumber(code, items.at(p), channels);
                // "-1" is the not-found answer, so every listed item must map to a real number.
                ASSERT_NE(number, "-1");
                content = EncodeValue(code, number, type, QString()).content;
            } else {
                // Alarm enables and statuses are never encoded from text: the number is the position.
                EXPECT_EQ(EnumTextToNumber(code, items.at(p), channels), "-1");
                content = QByteArray(1, static_cast<char>(p));
            }
            // The answer path: the content is wrapped as an object and decoded back, and the text
            // must match the item.
            const DecodedObject decoded = DecodeObjectText(code, object(code, content), channels);
            ASSERT_EQ(decoded.status, DecodeStatus::Decoded);
            EXPECT_EQ(decoded.text, items.at(p));
            // Two content bytes are read little-endian, e.g. 7D 00 gives 125; one byte is read as
            // it is.
            EXPECT_EQ(EnumNumberToText(code, content.size() == 2
                                                 ? static_cast<std::uint8_t>(content[0]) + 256 * static_cast<std::uint8_t>(content[1])
                                                 : static_cast<std::uint8_t>(content[0]),
                                       channels),
                      items.at(p));
        }
    }
    // 0003, 0138, 0140, 0142, 0201-02FF, 0301-03FF, 0401-0409, 0410-042F, 0430, 0434, 0436,
    // 0A27, 0BE0, 0BEA-0BEF, 0C8E, 0C9D
    EXPECT_EQ(checkedCodes, 4 + 255 + 255 + 9 + 32 + 3 + 1 + 1 + 6 + 2);
}

TEST(EnumMapping, TextOutsideTheListGivesTheOffsetMinusOne)
{
    struct Row { std::uint16_t code; const char *number; };
    // An unknown text and an empty text give the same per-code answer, e.g. "-2" for 0x0410 and
    // "1" for 0x0BEF; codes without a list give "-1".
    const Row rows[] = {
        {0x0003, "0"}, {0x0138, "0"}, {0x0140, "-1"}, {0x0142, "-1"}, {0x0401, "-1"},
        {0x0409, "-1"}, {0x0BE0, "-1"}, {0x0BEA, "-1"}, {0x0BEE, "-1"}, {0x0C8E, "-1"},
        {0x0C9D, "-1"}, {0x0410, "-2"}, {0x042F, "-2"}, {0x0430, "-2"}, {0x0434, "-2"},
        {0x0436, "-2"}, {0x0A27, "-1"}, {0x0BEF, "1"},
        // no list at all
        {0x0101, "-1"}, {0x0A10, "-1"}, {0x0A11, "-1"}, {0x0000, "-1"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(EnumTextToNumber(r.code, QStringLiteral("no such item"), channelList()), r.number);
        EXPECT_EQ(EnumTextToNumber(r.code, QString(), channelList()), r.number);
    }
}

TEST(EnumMapping, NumbersOutsideTheListFallBack)
{
    const QStringList channels = channelList();
    struct Row { std::uint16_t code; std::int64_t value; const char *text; };
    // Out-of-range numbers fall back differently per code: some show the number, some give an
    // empty text, some give an item, e.g. 0x0410 with 126 shows "126" because channels only go
    // from 0 to 125.
    const Row rows[] = {
        {0x0003, 0, "0"},                      // item -1: shown as the number
        {0x0003, 255, "255"},
        {0x0138, 0, ""},
        {0x0138, 200, "IP+UDP"},               // item 0
        {0x0140, 4, "RS232 Local"},
        {0x0142, 255, "Local RS232"},
        {0x0201, 2, "OFF"},
        {0x0301, 2, "Normal"},
        {0x0401, 255, "OFF"},
        {0x0410, 126, "126"},                  // channels 0..125 only
        {0x0410, 65535, "65535"},
        {0x0430, 301, "301"},
        {0x0434, 751, "751"},
        {0x0436, 601, "601"},
        {0x0A27, 0, ""},
        {0x0A27, 4, "Alarm Delay 25s"},
        {0x0BEF, 0, "WideBand Modle"},
        {0x0BEF, 4, "WideBand Modle"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(QStringLiteral("code %1 value %2").arg(r.code, 4, 16).arg(r.value).toStdString());
        EXPECT_EQ(EnumNumberToText(r.code, r.value, channels), QString::fromUtf8(r.text));
    }
    // Without channels and with no list for the code, no text comes back at all.
    EXPECT_FALSE(EnumNumberToText(0x0101, 1).has_value());
}

TEST(EnumMapping, EditorOfEachCode)
{
    struct Row { std::uint16_t code; std::optional<EnumList> list; };
    // The editor list can differ from the codec list: 0x0301 has none here, while 0x0A10 and
    // 0x0A11 get the frequency list.
    const Row rows[] = {
        {0x0003, EnumList::CB_0003}, {0x0138, EnumList::CB_PS0138}, {0x0140, EnumList::CB_Cm0140},
        {0x0142, EnumList::CB_Cm0142}, {0x0201, EnumList::CB_Switch}, {0x02FF, EnumList::CB_Switch},
        {0x0401, EnumList::CB_Switch}, {0x0409, EnumList::CB_Switch}, {0x040A, std::nullopt},
        {0x0410, EnumList::CB_Frequency}, {0x042F, EnumList::CB_Frequency},
        {0x0430, EnumList::CB_Gsmfre}, {0x0434, EnumList::CB_Dcsfre}, {0x0436, EnumList::CB_Wcdmafre},
        {0x0A10, EnumList::CB_Frequency}, {0x0A11, EnumList::CB_Frequency},
        {0x0A27, EnumList::CB_Alrsc0A27}, {0x0BE0, EnumList::CB_Switch}, {0x0BEA, EnumList::CB_Switch},
        {0x0BEE, EnumList::CB_Switch}, {0x0BEF, EnumList::CB_0BEF}, {0x0C8E, EnumList::CB_Switch},
        {0x0C9D, EnumList::CB_Switch}, {0x0301, std::nullopt}, {0x0101, std::nullopt},
        {0x0A02, std::nullopt},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(EditorListForCode(r.code), r.list);
    }
}

TEST(EnumMapping, FrequencyOfChannelItems)
{
    // Item p maps to p * 100000 plus a fixed base, on the uplink and the downlink alike.
    EXPECT_EQ(UplinkFrequencyForItem(6), 6 * 100000 + 702900000);
    EXPECT_EQ(DownlinkFrequencyForItem(6), 6 * 100000 + 757900000);
    // Every item from 1 to 199 must survive the trip from item to frequency and back.
    for (int p = 1; p < 200; ++p)
        EXPECT_EQ(ChannelItemForUplinkFrequency(static_cast<std::uint32_t>(UplinkFrequencyForItem(p))), p);
    // The fraction is dropped toward zero.
    EXPECT_EQ(ChannelItemForUplinkFrequency(703099999), 1);
    // (702950000 - 702900000) / 100000 is 0.5, plus the base offset gives item 1; likewise
    // 703099999 gives 1.99999, which truncates to 1.
    EXPECT_EQ(ChannelItemForUplinkFrequency(702950000), 1);
    // Below the base the result goes negative: (0 - 702900000) / 100000 = -7029.
    EXPECT_EQ(ChannelItemForUplinkFrequency(0), -7029);
    // (4294967295 - 702900000) / 100000 = 35920.67, which truncates to 35920; the unsigned input
    // must not wrap into a negative result.
    EXPECT_EQ(ChannelItemForUplinkFrequency(0xFFFFFFFFu), 35919 + 1);
}

} // namespace
} // namespace rm
