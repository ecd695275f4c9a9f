// The frequency channel list (CB_Frequency) rebuilt from the four frequency texts.

#include "protocol/channel_list.h"
#include "protocol/codec_error.h"

#include <gtest/gtest.h>

namespace rm {
namespace {

QStringList rebuild(const char *up, const char *down, const char *work, const char *channel)
{
    // A missing value fails the expectation and yields an empty list, so the callers' size checks
    // fail instead of crashing.
    const auto items = RebuildFrequencyChannelList(QString::fromLatin1(up), QString::fromLatin1(down),
                                                   QString::fromLatin1(work), QString::fromLatin1(channel));
    EXPECT_TRUE(items.has_value());
    return items.value_or(QStringList{});
}

// Returns the kind of the thrown CodecError, whose text must not be empty.
CodecErrorKind errorOf(const char *up, const char *down, const char *work, const char *channel)
{
    try {
        RebuildFrequencyChannelList(QString::fromLatin1(up), QString::fromLatin1(down),
                                    QString::fromLatin1(work), QString::fromLatin1(channel));
    } catch (const CodecError &e) {
        EXPECT_FALSE(e.text().isEmpty());
        return e.kind();
    }
    ADD_FAILURE() << "no error";
    // Reached only when nothing was thrown; BeyondRange is a kind that none of the callers
    // expects, so the comparison fails as well.
    return CodecErrorKind::BeyondRange;
}

TEST(ChannelList, StartsWithItsHeadingOnly)
{
    // The starting heading is spaced differently from the rebuilt heading at item 0, and both are
    // compared exactly.
    EXPECT_EQ(FrequencyListAtStart(), QStringList{QStringLiteral("CH-NO   Uplink     Downlink")});
}

TEST(ChannelList, AnEmptyTextKeepsTheList)
{
    // An empty text in any one of the four slots gives no value and no exception.
    EXPECT_FALSE(RebuildFrequencyChannelList({}, "930", "25", "0.2").has_value());
    EXPECT_FALSE(RebuildFrequencyChannelList("885", {}, "25", "0.2").has_value());
    EXPECT_FALSE(RebuildFrequencyChannelList("885", "930", {}, "0.2").has_value());
    EXPECT_FALSE(RebuildFrequencyChannelList("885", "930", "25", {}).has_value());
}

TEST(ChannelList, OneRowPerChannelAfterTheHeading)
{
    const QStringList items = rebuild("885", "930", "25", "0.2");
    // 25 / 0.2 is 125 steps, so channels 0 to 125 give 126 rows after the heading.
    ASSERT_EQ(items.size(), 1 + 126);
    EXPECT_EQ(items.at(0), "CH-NO  Uplink       Downlink");
    EXPECT_EQ(items.at(1), "CH000  885.0000  930.0000");
    EXPECT_EQ(items.at(2), "CH001  885.2000  930.2000");
    EXPECT_EQ(items.at(11), "CH010  887.0000  932.0000");
    EXPECT_EQ(items.at(101), "CH100  905.0000  950.0000");
    EXPECT_EQ(items.last(), "CH125  910.0000  955.0000");
}

TEST(ChannelList, ChannelCountRoundsHalfToEven)
{
    struct Row { const char *work; const char *channel; qsizetype rows; };
    // Rows are the rounded ratio plus channel 0; for 5 / 2 = 2.5 the result rounds to even, 2,
    // giving 3 rows. A negative ratio gives no rows.
    const Row rows[] = {
        {"1", "0.3", 4},     // 3.33 -> 3: CH000..CH003
        {"5", "2", 3},       // 2.5 -> 2
        {"7", "2", 5},       // 3.5 -> 4
        {"0", "0.2", 1},     // only channel 0
        {"-1", "0.2", 0},    // negative: heading only
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.work) + " / " + r.channel);
        EXPECT_EQ(rebuild("885", "930", r.work, r.channel).size(), 1 + r.rows);
    }
}

TEST(ChannelList, LabelsStayUniqueBeyondChannel999)
{
    // 1001 / 1 gives channels 0 to 1001, so 1002 rows; past 999 the label grows to four digits
    // instead of repeating three.
    const QStringList items = rebuild("1000", "2000", "1001", "1");
    ASSERT_EQ(items.size(), 1 + 1002);
    EXPECT_EQ(items.at(1000), "CH999  1999.0000  2999.0000");
    EXPECT_EQ(items.at(1001), "CH1000  2000.0000  3000.0000");
    EXPECT_EQ(items.at(1002), "CH1001  2001.0000  3001.0000");
}

TEST(ChannelList, BadTextsRaise)
{
    // A zero spacing is arithmetic, and text that is not a number is a conversion error.
    EXPECT_EQ(errorOf("885", "930", "25", "0"), CodecErrorKind::Arithmetic);
    EXPECT_EQ(errorOf("885", "930", "25", "0.0"), CodecErrorKind::Arithmetic);
    EXPECT_EQ(errorOf("88a", "930", "25", "0.2"), CodecErrorKind::Conversion);
    EXPECT_EQ(errorOf("885", "930", "2.5.1", "0.2"), CodecErrorKind::Conversion);
    EXPECT_EQ(errorOf("885", ".", "25", "0.2"), CodecErrorKind::Conversion);
    // A slip of the finger must not build millions of rows.
    EXPECT_EQ(errorOf("885", "930", "25", "0.0000001"), CodecErrorKind::Arithmetic);
    // Both a tiny spacing and a huge ratio are rejected before any rows are built.
    EXPECT_EQ(errorOf("885", "930", "1e30", "1e-30"), CodecErrorKind::Arithmetic);
}

TEST(ChannelList, SixteenBitChannelNumbersAreTheLimit)
{
    // 65535 channels give numbers 0 to 65535, all within sixteen bits; 65536 would need a
    // seventeenth.
    EXPECT_EQ(rebuild("885", "930", "65535", "1").size(), 1 + 65536);
    EXPECT_EQ(errorOf("885", "930", "65536", "1"), CodecErrorKind::Arithmetic);
}

} // namespace
} // namespace rm
