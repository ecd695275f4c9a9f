// Properties over many random frames (fixed seeds): build, escape and search give the frame back;
// the SMS split cuts between whole objects, keeps the header and loses nothing.

#include "protocol/frame.h"
#include "protocol/frame_search.h"
#include "protocol/frame_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace rm;
using namespace rmtest;

namespace {

// Holds a random frame together with the header fields and object bytes it was built from, so
// tests can compare what comes back; raw has no closing flag.
struct RandomFrame
{
    Header header;
    QByteArray objects;
    QByteArray raw;
};

// Draws the header so that 0x7E and 0x5E appear often, then up to maxObjects objects of 3 to 24
// bytes, at most maxTotal bytes in all, and builds raw from them.
RandomFrame randomFrame(std::mt19937 &rng, int maxObjects, int maxTotal)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> small(0, 3);
    std::uniform_int_distribution<std::uint32_t> site;
    std::uniform_int_distribution<int> count(0, maxObjects);
    RandomFrame f;
    // Header fields drawn so that 0x7E and 0x5E turn up often.
    const auto field = [&]() {
        const int s = small(rng);
        return s == 0 ? 0x7E : s == 1 ? 0x5E : byte(rng);
    };
    f.header.link = static_cast<std::uint8_t>(field());
    // A quarter of the time the site is 0x7E5E7E5E, which puts a flag or escape byte in all four
    // of its bytes.
    f.header.site = small(rng) == 0 ? 0x7E5E7E5EU : site(rng);
    f.header.dev = static_cast<std::uint8_t>(field());
    f.header.cmd = static_cast<std::uint8_t>(small(rng) == 0 ? 1 : field());
    // Two draws make the packet number, so either of its bytes may be 0x7E or 0x5E.
    f.header.pkt = static_cast<std::uint16_t>(field() | field() << 8);
    f.objects = randomObjects(rng, count(rng), 3, 24, maxTotal);
    f.raw = BuildRawFrame(f.header.cmd, f.header.link, f.header.site, f.header.dev, f.header.pkt, f.objects);
    return f;
}

// Returns random bytes with every excluded byte replaced by 0x00, so the result never contains it.
QByteArray randomBytesWithout(std::mt19937 &rng, qsizetype count, char excluded)
{
    QByteArray out = randomBytes(rng, count);
    for (char &ch : out)
        if (ch == excluded)
            ch = 0x00;
    return out;
}

} // namespace

// Runs 4000 frames from a fixed seed. Each is escaped, placed among random bytes and searched,
// then read back field by field and object by object.
TEST(FrameProperty, builtEscapedAndSearchedComesBackIdentical)
{
    std::mt19937 rng(20240501);
    std::uniform_int_distribution<int> garbage(0, 60);
    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE(round);
        // At most 400 bytes of objects: even fully escaped, the frame stays within 1022 bytes.
        const RandomFrame f = randomFrame(rng, 40, 400);
        // A count of size - 1 escapes every byte after the opening flag, giving the full wire form
        // with both flags.
        const QByteArray wire = EscapeFrame(f.raw, f.raw.size() - 1);
        ASSERT_LE(wire.size() - 2, MaxCandidateBetweenBytes);

        // Random bytes without 0x7E before it, random bytes (flags too) after it.
        const QByteArray before = round % 2 ? randomBytesWithout(rng, garbage(rng), '\x7E') : QByteArray();
        const QByteArray after = round % 3 ? randomBytes(rng, garbage(rng)) : QByteArray();
        const SearchResult r = SearchBinaryFrame(before + wire + after);
        ASSERT_EQ(r.outcome, SearchOutcome::Found);
        // The search returns the unescaped frame with its closing flag, while logText keeps the
        // escaped wire bytes as uppercase hex.
        ASSERT_EQ(hex(r.frame), hex(f.raw + "\x7E"));
        ASSERT_EQ(r.logText.toLatin1(), wire.toHex().toUpper());

        const auto header = ReadFrameHeader(r.frame);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->siteNumber, f.header.site);
        EXPECT_EQ(header->deviceNumber, f.header.dev);
        // The builder stores the packet number plus one, and the cast makes 0xFFFF read back as 0.
        EXPECT_EQ(header->packetNumber, static_cast<std::uint16_t>(f.header.pkt + 1));
        const ObjectWalk walk = WalkObjects(r.frame);
        ASSERT_FALSE(walk.truncated);
        QByteArray walked;
        // The offsets and lengths of the walked objects must cover exactly the object bytes the
        // frame was built from.
        for (const MonitorObject &o : walk.objects)
            walked += r.frame.mid(o.offset, o.length);
        ASSERT_EQ(hex(walked), hex(f.objects));
    }
}

// Runs 3000 frames of at most 54 object bytes, each in SMS text form inside a read response. The
// search must find the frame, decode it with '!' in place of the flags and pick out the quoted
// sender.
TEST(FrameProperty, smsTextInAReadResponseComesBackIdentical)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        const RandomFrame f = randomFrame(rng, 12, 54);
        // A count of size + 1 includes both marks, so every byte after offset 0 is written.
        const QByteArray text = SmsTextForm(f.raw, f.raw.size() + 1);
        // The first line is 64 characters long, so the text begins past offset 50, where the
        // reference SMS search starts looking for '!'.
        const QByteArray response =
            "\r\n+CMGR: \"REC UNREAD\",\"+8613912345678\",,\"24/05/01,10:00:00+32\"\r\n" + text +
            "\r\n\r\nOK\r\n";
        const SearchResult r = SearchSmsFrame(response);
        ASSERT_EQ(r.outcome, SearchOutcome::Found);
        ASSERT_EQ(hex(r.frame), hex("!" + f.raw.mid(1) + "!"));
        ASSERT_EQ(r.logText.toLatin1(), text);
        ASSERT_EQ(r.smsSender, QStringLiteral("+8613912345678"));
    }
}

// Splits 4000 random object lists of up to 1000 bytes into SMS parts. Each part must be a valid
// frame in both forms, carry the original header and hold whole objects in order, and it may be
// cut only when the next object would overflow its limit.
TEST(FrameProperty, splitPartsAreWholeFramesOfTheOriginal)
{
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> count(0, 60);
    std::uniform_int_distribution<int> maxLength(3, 54);
    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE(round);
        const RandomFrame f = [&] {
            RandomFrame g;
            g.header = {CommSms, 0x12345678U + std::uint32_t(round), std::uint8_t(round), CmdSet, 0};
            g.objects = randomObjects(rng, count(rng), 3, maxLength(rng), 1000);
            g.raw = BuildRawFrame(g.header.cmd, g.header.link, g.header.site, g.header.dev, g.header.pkt,
                                  g.objects);
            return g;
        }();
        // The payload length is the 13 header bytes plus all object bytes.
        const qsizetype L = 13 + f.objects.size();
        const QList<SmsPart> parts = SplitSmsParts(f.raw, L);
        ASSERT_FALSE(parts.isEmpty());

        const QByteArray whole = f.raw + "\x7E"; // the walk's contents are views into it
        const ObjectWalk original = WalkObjects(whole);
        ASSERT_FALSE(original.truncated);
        qsizetype next = 0;
        QByteArray joined;
        for (qsizetype p = 0; p < parts.size(); ++p) {
            const SmsPart &part = parts[p];
            ASSERT_EQ(part.last, p == parts.size() - 1);
            // A part's count is its raw bytes plus the closing flag.
            ASSERT_EQ(part.count, part.raw.size() + 1);
            // A valid frame: found by the search in its binary and its SMS form.
            const SearchResult bin = SearchBinaryFrame(EscapeFrame(part.raw, part.raw.size() - 1));
            ASSERT_EQ(bin.outcome, SearchOutcome::Found);
            const QByteArray text = SmsTextForm(part.raw, part.count);
            ASSERT_LE(text.size(), 140); // every object is at most 54 bytes here
            // The 24-character first line plus 40 spaces puts the text at offset 64.
            ASSERT_EQ(
                SearchSmsFrame("+CMGR: \"REC READ\",\"1\"\r\n" + QByteArray(40, ' ') + text + "\r\n").outcome,
                SearchOutcome::Found);
            // The header of the original.
            ASSERT_EQ(hex(part.raw.mid(1, 13)), hex(f.raw.mid(1, 13)));
            // Whole objects, in order.
            const ObjectWalk walk = WalkObjects(bin.frame);
            ASSERT_FALSE(walk.truncated);
            qsizetype bytes = 0;
            for (const MonitorObject &o : walk.objects) {
                ASSERT_LT(next, original.objects.size());
                ASSERT_EQ(o.code, original.objects[next].code);
                ASSERT_EQ(o.errorCode, original.objects[next].errorCode);
                ASSERT_EQ(o.content.toByteArray(), original.objects[next].content.toByteArray());
                bytes += o.length;
                ++next;
            }
            // The cutting rule: a part is closed only when the next object would not fit.
            const int limit = p == 0 ? MaxSmsPayloadBytes - 13 : MaxSmsObjectBytes;
            // The first part shares its payload with the 13 header bytes; later parts are measured
            // against MaxSmsObjectBytes alone.
            ASSERT_LE(bytes, limit);
            if (!part.last) {
                ASSERT_LT(next, original.objects.size());
                ASSERT_GT(bytes + original.objects[next].length, limit);
            }
            // raw.size() - 16 drops the flag, the 13 header bytes and the two CRC bytes.
            joined += part.raw.mid(14, part.raw.size() - 16);
        }
        // Together the parts used every original object and nothing else.
        ASSERT_EQ(next, original.objects.size());
        ASSERT_EQ(hex(joined), hex(f.objects));
    }
}
