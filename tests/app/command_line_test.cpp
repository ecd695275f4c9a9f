/*
 * Tests of the command-line parser. A table of link texts goes through ParseLinkChoice, and each
 * text either yields a link whose kind, port, device, baud rate and parity index match its row, or
 * is refused with a non-empty error text. The other tests pass argument lists to ParseCommandLine
 * and check the options it fills and the errors it gives: --headless without --link, unknown
 * options, missing values and out-of-range timer divisors. They also check that the usage text
 * lists --version but no option that begins with --test.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <ostream>

namespace rm {
namespace {

// One row of the link table. For a row with ok false the test returns after checking the error, so
// only `text` and `ok` are read and the other fields are never compared.
struct LinkCase
{
    const char *text;
    bool ok;
    LinkKind kind;
    quint16 port;
    const char *device;
    // Rows expect 9600 whenever the text names no rate, even for network links, so the parser
    // fills that rate in by default.
    int baud;
    // Index of the parity choice. In the rows, "even" gives 0, a bare digit such as 3 is kept as
    // 3, and a text with no parity gives 2.
    int parity;
};

// Lets gtest name each parameter by its link text in test names and failure output, instead of
// printing the struct's raw bytes.
void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.text;
}

class LinkChoiceTest : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(LinkChoiceTest, parsesOrRefuses)
{
    const LinkCase c = GetParam();
    QString error;
    const auto link = ParseLinkChoice(QString::fromUtf8(c.text), &error);
    // ASSERT rather than EXPECT, so that a missing link stops here before the dereferences below.
    // The streamed message carries the parser's own error text.
    ASSERT_EQ(link.has_value(), c.ok) << c.text << " " << error.toStdString();
    if (!c.ok) {
        // Every refusal must come with an explanation, not just an empty optional.
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    EXPECT_EQ(link->kind, c.kind);
    EXPECT_EQ(link->port, c.port);
    EXPECT_EQ(link->device, QString::fromUtf8(c.device));
    EXPECT_EQ(link->baudRate, c.baud);
    EXPECT_EQ(link->parityIndex, c.parity);
}

// Port 0 and 70000 are refused while 65535 is accepted, so the port must be non-zero and fit 16
// bits. A serial text may stop after the device, or add a rate and a parity word or digit. A
// non-numeric rate ("fast"), an unknown parity word ("weird"), an empty device or port, and an
// unknown link kind are all refused.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkChoiceTest,
    ::testing::Values(
        LinkCase{"udp:9000", true, LinkKind::Udp, 9000, "", 9600, 2},
        LinkCase{"tcp:65535", true, LinkKind::Tcp, 65535, "", 9600, 2},
        LinkCase{"gprs:9001", true, LinkKind::Gprs, 9001, "", 9600, 2},
        LinkCase{"serial:/dev/ttyS0", true, LinkKind::Serial, 0, "/dev/ttyS0", 9600, 2},
        LinkCase{"serial:/dev/ttyUSB1:115200:even", true, LinkKind::Serial, 0, "/dev/ttyUSB1", 115200, 0},
        LinkCase{"serial:/dev/ttyUSB1:4800:3", true, LinkKind::Serial, 0, "/dev/ttyUSB1", 4800, 3},
        LinkCase{"sms:/dev/ttyUSB0", true, LinkKind::Sms, 0, "/dev/ttyUSB0", 9600, 2},
        LinkCase{"udp:0", false, LinkKind::Udp, 0, "", 0, 0},
        LinkCase{"udp:70000", false, LinkKind::Udp, 0, "", 0, 0},
        LinkCase{"tcp:", false, LinkKind::Udp, 0, "", 0, 0},
        LinkCase{"tcp:12ab", false, LinkKind::Udp, 0, "", 0, 0},
        LinkCase{"serial:", false, LinkKind::Udp, 0, "", 0, 0},
        LinkCase{"serial:/dev/x:fast", false, LinkKind::Udp, 0, "", 0, 0},
        LinkCase{"serial:/dev/x:9600:weird", false, LinkKind::Udp, 0, "", 0, 0},
        LinkCase{"sms:", false, LinkKind::Udp, 0, "", 0, 0},
        LinkCase{"carrier-pigeon:1", false, LinkKind::Udp, 0, "", 0, 0}));

// --headless alone is refused, and the error text is compared exactly.
TEST(CommandLine, headlessNeedsALink)
{
    const auto result = ParseCommandLine({QStringLiteral("--headless")});
    EXPECT_FALSE(result.options);
    EXPECT_EQ(result.error, QStringLiteral("--headless needs --link"));
}

// Mixes the --option=value spelling (--link) with the spelling where the value is the next
// argument (--data-dir) in one list.
TEST(CommandLine, acceptsEveryOptionInBothSpellings)
{
    const auto result = ParseCommandLine({QStringLiteral("--headless"), QStringLiteral("--link=tcp:7000"),
                                          QStringLiteral("--data-dir"), QStringLiteral("/tmp/station")});
    ASSERT_TRUE(result.options) << result.error.toStdString();
    EXPECT_TRUE(result.options->headless);
    EXPECT_EQ(result.options->dataDir, QStringLiteral("/tmp/station"));
    ASSERT_TRUE(result.options->link);
    EXPECT_EQ(result.options->link->kind, LinkKind::Tcp);
    EXPECT_EQ(result.options->link->port, 7000);
}

TEST(CommandLine, versionAsksForNothingElse)
{
    // The answer needs no link even beside --headless, as --help does.
    const auto result = ParseCommandLine({QStringLiteral("--headless"), QStringLiteral("--version")});
    ASSERT_TRUE(result.options) << result.error.toStdString();
    EXPECT_TRUE(result.options->version);
    // Besides the version flag, the version line must start with the program name, and the usage
    // text must list --version.
    EXPECT_TRUE(ProgramVersionLine().startsWith(QStringLiteral("repeater-monitor ")));
    EXPECT_TRUE(CommandLineUsage().contains(QStringLiteral("--version")));
}

TEST(CommandLine, refusesUnknownOptionsAndMissingValues)
{
    // Three refusals, each with a message: an unknown option, --link as the last argument with no
    // value after it, and an = spelling with an empty value.
    for (const QStringList &args :
         {QStringList{QStringLiteral("--verbose")}, QStringList{QStringLiteral("--link")},
          QStringList{QStringLiteral("--data-dir=")}}) {
        const auto result = ParseCommandLine(args);
        EXPECT_FALSE(result.options) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(result.error.isEmpty());
    }
}

TEST(CommandLine, testOnlyOptionsAreParsedAndBounded)
{
    const auto plain = ParseCommandLine({QStringLiteral("--headless"), QStringLiteral("--link=udp:9000")});
    ASSERT_TRUE(plain.options);
    // Without the option the divisor is 1, so timings are left undivided.
    EXPECT_EQ(plain.options->testTimerDivisor, 1);

    const auto fast = ParseCommandLine({QStringLiteral("--headless"), QStringLiteral("--link=udp:9000"),
                                        QStringLiteral("--test-timer-divisor"), QStringLiteral("50")});
    ASSERT_TRUE(fast.options) << fast.error.toStdString();
    EXPECT_EQ(fast.options->testTimerDivisor, 50);

    // Zero, 1001, a negative number, a word and an empty value are each refused, with a message
    // that names the option. Since 50 is accepted, the upper bound lies between 50 and 1000.
    for (const char *bad : {"0", "1001", "-3", "fast", ""}) {
        const auto result =
            ParseCommandLine({QStringLiteral("--test-timer-divisor=") + QString::fromUtf8(bad)});
        EXPECT_FALSE(result.options) << bad;
        EXPECT_TRUE(result.error.contains(QStringLiteral("--test-timer-divisor")))
            << result.error.toStdString();
    }
}

TEST(CommandLine, usageKeepsTheTestOnlyOptionsHidden)
{
    // No option beginning with --test appears in the usage text, so --test-timer-divisor is parsed
    // but never advertised.
    EXPECT_FALSE(CommandLineUsage().contains(QStringLiteral("--test")));
}

} // namespace
} // namespace rm
