// The byte vectors of the frame codec (CRC, escaping, frames, SMS text form, splitting, object codes),
// read from vectors/frame_vectors.txt.

#include "protocol/frame.h"
#include "protocol/frame_search.h"
#include "protocol/frame_test_support.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>

using namespace rm;
using namespace rmtest;

namespace {

// Unpacks a parsed Header into the argument order BuildRawFrame takes: command, link, site,
// device, packet.
QByteArray rawFrameFor(const Header &h, const QByteArray &objects)
{
    return BuildRawFrame(h.cmd, h.link, h.site, h.dev, h.pkt, objects);
}

} // namespace

// The loops below pass with no checks at all when a kind has no vectors, so this test catches a
// kind that is missing from the file.
TEST(FrameVectors, fileHoldsEveryKind)
{
    for (const char *kind : {"crc", "escape", "unescape", "frame", "smstext", "split", "object", "search"})
        EXPECT_FALSE(loadVectors(kind).empty()) << kind;
}

TEST(FrameVectors, crc_matchesTableAndBitwise)
{
    for (const Vector &v : loadVectors("crc")) {
        SCOPED_TRACE(v.where());
        ASSERT_EQ(v.fields.size(), 2u);
        const QByteArray bytes = parseBytesOrText(v.fields[0]);
        // The expected CRC is a hex field. Both the table-driven FrameCrc16 and the bitwise
        // reference must produce it, so the two implementations are checked against each other.
        const auto expected = static_cast<std::uint16_t>(std::stoul(v.fields[1], nullptr, 16));
        EXPECT_EQ(FrameCrc16(bytes), expected);
        EXPECT_EQ(bitwiseCrc(bytes), expected);
    }
}

TEST(FrameVectors, escape_roundTrips)
{
    for (const Vector &v : loadVectors("escape")) {
        SCOPED_TRACE(v.where());
        ASSERT_EQ(v.fields.size(), 2u);
        // Escape vectors are hex pairs without flags: the raw bytes, then what they become on the
        // wire.
        const QByteArray raw = parseHex(v.fields[0]);
        const QByteArray wire = parseHex(v.fields[1]);
        // EscapeFrame reads raw[1 .. count]: index 0 is the start flag's place.
        EXPECT_EQ(hex(EscapeFrame(QByteArray(1, '\x7E') + raw, raw.size())), hex("\x7E" + wire + "\x7E"));
        // UnescapeFrame takes the wire bytes without flags and returns them wrapped in a start and
        // an end flag.
        EXPECT_EQ(hex(UnescapeFrame(wire)), hex("\x7E" + raw + "\x7E"));
    }
}

TEST(FrameVectors, unescape_copiesLoneEscapeLead)
{
    for (const Vector &v : loadVectors("unescape")) {
        SCOPED_TRACE(v.where());
        ASSERT_EQ(v.fields.size(), 2u);
        const QByteArray wire = parseHex(v.fields[0]);
        const QByteArray raw = parseHex(v.fields[1]);
        EXPECT_EQ(hex(UnescapeFrame(wire)), hex("\x7E" + raw + "\x7E"));
        // The literal step-by-step reference must agree with UnescapeFrame on the same vectors.
        EXPECT_EQ(hex(literalUnescape(wire)), hex("\x7E" + raw + "\x7E"));
    }
}

TEST(FrameVectors, frame_buildsEscapesAndIsFoundAgain)
{
    for (const Vector &v : loadVectors("frame")) {
        SCOPED_TRACE(v.where());
        ASSERT_EQ(v.fields.size(), 4u);
        const Header h = parseHeader(v.fields[0]);
        const QByteArray objects = parseObjects(v.fields[1]);
        const auto crc = static_cast<std::uint16_t>(std::stoul(v.fields[2], nullptr, 16));
        const QByteArray wire = parseHex(v.fields[3]);

        const QByteArray raw = rawFrameFor(h, objects);
        // Layout of the raw frame: start flag, 13 header bytes, objects from index 14, then the
        // CRC low byte and high byte, with no closing flag. For 4 object bytes that is 20 bytes,
        // with the CRC at indexes 18 and 19.
        ASSERT_EQ(raw.size(), 16 + objects.size());
        EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x7E);
        EXPECT_EQ(static_cast<unsigned char>(raw[14 + objects.size()]), crc & 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(raw[15 + objects.size()]), crc >> 8);

        // The way the engine builds: a zero-filled 1024-byte buffer, header, objects, CRC.
        QByteArray buffer(1024, '\0');
        // BuildFrameHeader fills the header in place and leaves the 1024-byte buffer at its size.
        BuildFrameHeader(h.cmd, h.link, h.site, h.dev, h.pkt, buffer);
        EXPECT_EQ(buffer.size(), 1024);
        buffer.replace(14, objects.size(), objects);
        // The CRC covers bytes 1 through 13+n, the header and the objects, and leaves out the
        // start flag.
        const std::uint16_t computed = FrameCrc16(QByteArrayView(buffer).sliced(1, 13 + objects.size()));
        EXPECT_EQ(computed, crc);
        EXPECT_EQ(hex(buffer.mid(1, 13 + objects.size())), hex(raw.mid(1, 13 + objects.size())));

        // The count 15+n covers everything after the start flag: 13 header bytes, n object bytes
        // and 2 CRC bytes.
        const QByteArray escaped = EscapeFrame(raw, 15 + objects.size());
        EXPECT_EQ(hex(escaped), hex(wire));

        // The search gives back the unescaped frame with its closing flag. Its log text is the
        // whole chunk as upper-case hex.
        const SearchResult found = SearchBinaryFrame(wire);
        ASSERT_EQ(found.outcome, SearchOutcome::Found);
        EXPECT_EQ(hex(found.frame), hex(raw + "\x7E"));
        EXPECT_EQ(found.logText.toStdString(), wire.toHex().toUpper().toStdString());

        const auto header = ReadFrameHeader(found.frame);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->linkType, h.link);
        EXPECT_EQ(header->siteNumber, h.site);
        EXPECT_EQ(header->deviceNumber, h.dev);
        // The packet number read back is one more than the pkt passed to the builder, cast to 16
        // bits.
        EXPECT_EQ(header->packetNumber, static_cast<std::uint16_t>(h.pkt + 1));
        EXPECT_EQ(header->commandCode, h.cmd);
        // Report frames carry 0x00 in both flags. Every other command carries 0x80 and 0xFF.
        EXPECT_EQ(header->interactionFlag, h.cmd == CmdReport ? 0x00 : 0x80);
        EXPECT_EQ(header->responseFlag, h.cmd == CmdReport ? 0x00 : 0xFF);

        // Each object's offset and length cover its own length and code bytes. Joining them in
        // order must therefore rebuild the object field byte for byte.
        const ObjectWalk walk = WalkObjects(found.frame);
        EXPECT_FALSE(walk.truncated);
        QByteArray walked;
        for (const MonitorObject &o : walk.objects)
            walked += found.frame.mid(o.offset, o.length);
        EXPECT_EQ(hex(walked), hex(objects));
    }
}

TEST(FrameVectors, smstext_isUpperCaseHexBetweenExclamationMarks)
{
    for (const Vector &v : loadVectors("smstext")) {
        SCOPED_TRACE(v.where());
        ASSERT_EQ(v.fields.size(), 3u);
        const Header h = parseHeader(v.fields[0]);
        const QByteArray objects = parseObjects(v.fields[1]);
        const QByteArray raw = rawFrameFor(h, objects);
        // The count the send converts: header and objects plus 4.
        const QByteArray text = SmsTextForm(raw, 13 + objects.size() + 4);
        // The text has two '!' marks plus two hex characters for each of 15+n bytes. The count
        // passed in, 17+n, is two more than the number of bytes turned into text.
        EXPECT_EQ(text.toStdString(), v.fields[2]);
        EXPECT_EQ(text.size(), 2 + 2 * (15 + objects.size()));
    }
}

TEST(FrameVectors, smstext_specExampleIs40Characters)
{
    QByteArray objects;
    AppendObject(objects, 0x0A02, QByteArray(1, '\0'));
    const QByteArray raw = BuildRawFrame(CmdQuery, CommSms, 0x12345678, 0, 0, objects);
    // One object with a one-byte content is 4 bytes (length, two code bytes, content). 13+4+2 = 19
    // bytes become 38 hex characters, and the two '!' marks bring it to 40.
    const QByteArray text = SmsTextForm(raw, 13 + 4 + 4);
    EXPECT_EQ(text, QByteArray("!020178563412000100800102FF04020A00C60E!"));
    EXPECT_EQ(text.size(), 40);
}

TEST(FrameVectors, split_cutsBetweenWholeObjects)
{
    for (const Vector &v : loadVectors("split")) {
        SCOPED_TRACE(v.where());
        ASSERT_EQ(v.fields.size(), 2u);
        const QByteArray objects = parseObjects(v.fields[0]);
        std::vector<int> perPart;
        // The second field lists, comma-separated, how many objects each part must hold.
        std::stringstream ss(v.fields[1]);
        std::string item;
        while (std::getline(ss, item, ','))
            perPart.push_back(std::stoi(item));

        const QByteArray raw = BuildRawFrame(CmdSet, CommSms, 0x12345678, 0, 0, objects);
        // The count passed is the header plus the objects, without flag or CRC.
        const QList<SmsPart> parts = SplitSmsParts(raw, 13 + objects.size());
        ASSERT_EQ(parts.size(), qsizetype(perPart.size()));

        // The objects of the original, in order.
        const QByteArray whole = raw + "\x7E"; // the walk's contents are views into it
        const ObjectWalk all = WalkObjects(whole);
        ASSERT_FALSE(all.truncated);
        int next = 0;
        QByteArray joined;
        for (qsizetype p = 0; p < parts.size(); ++p) {
            SCOPED_TRACE("part " + std::to_string(p));
            const SmsPart &part = parts[p];
            // Only the final part has `last` set.
            EXPECT_EQ(part.last, p == parts.size() - 1);
            EXPECT_EQ(part.count, part.raw.size() + 1);
            EXPECT_EQ(hex(part.raw.mid(1, 13)), hex(raw.mid(1, 13)));
            // A part's objects lie between index 14 and the two CRC bytes at its end, hence the
            // size minus 16.
            const QByteArray partObjects = part.raw.mid(14, part.raw.size() - 16);
            // Each part is a complete frame with the original header and a CRC of its own.
            EXPECT_EQ(hex(part.raw), hex(BuildRawFrame(CmdSet, CommSms, 0x12345678, 0, 0, partObjects)));
            // WalkObjects keeps its objects 3 bytes short of the end (two CRC bytes and a closing
            // byte), so a closing byte is appended after the CRC.
            const QByteArray partFrame = part.raw + "!";
            const ObjectWalk walk = WalkObjects(partFrame);
            EXPECT_FALSE(walk.truncated);
            ASSERT_EQ(walk.objects.size(), perPart[std::size_t(p)]);
            for (const MonitorObject &o : walk.objects) {
                // The parts' objects, read in order, must be the original's objects with none
                // skipped, repeated or reordered.
                ASSERT_LT(next, all.objects.size());
                EXPECT_EQ(o.code, all.objects[next].code);
                EXPECT_EQ(o.content.toByteArray(), all.objects[next].content.toByteArray());
                ++next;
            }
            joined += partObjects;
        }
        EXPECT_EQ(hex(joined), hex(objects));
    }
}

TEST(FrameVectors, split_specExamples)
{
    // 40 bytes of objects: one message of 53 bytes of header and objects.
    QByteArray forty;
    for (int k = 0; k < 10; ++k)
        AppendObject(forty, static_cast<std::uint16_t>(0x0A10 + k), QByteArray(1, char(k)));
    QByteArray raw = BuildRawFrame(CmdSet, CommSms, 0x12345678, 0, 0, forty);
    // Ten 4-byte objects give 40 bytes, so 13+40 = 53, and that fits in one part. Its count is 57,
    // four more than 53.
    QList<SmsPart> parts = SplitSmsParts(raw, 53);
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].count, 57);
    EXPECT_TRUE(parts[0].last);
    EXPECT_EQ(hex(parts[0].raw), hex(raw));

    // 25 objects of 4 bytes: 13 + 12, each part with the header and its own CRC.
    QByteArray hundred;
    for (int k = 0; k < 25; ++k)
        AppendObject(hundred, static_cast<std::uint16_t>(0x0301 + k), QByteArray(1, char(k)));
    raw = BuildRawFrame(CmdSet, CommSms, 0x12345678, 0, 0, hundred);
    // 25 objects of 4 bytes give 100 bytes, so the count is 113. The split yields 13 objects (52
    // bytes) and 12 objects (48 bytes), and each part's count adds 4 to its header and objects.
    parts = SplitSmsParts(raw, 113);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].count, 13 + 52 + 4);
    EXPECT_EQ(parts[1].count, 13 + 48 + 4);
    EXPECT_FALSE(parts[0].last);
    EXPECT_TRUE(parts[1].last);
    // Count 69 gives 67 bytes of text, 2 fewer, matching the rule in the smstext test.
    EXPECT_EQ(SmsTextForm(parts[0].raw, parts[0].count).size(), 2 + 2 * 67);
    // Each part is escaped from everything after its start flag and must be found again, which
    // shows that its CRC checks.
    for (const SmsPart &part : parts)
        EXPECT_EQ(SearchBinaryFrame(EscapeFrame(part.raw, part.raw.size() - 1)).outcome,
                  SearchOutcome::Found);
}

TEST(FrameVectors, object_codeAndErrorCode)
{
    for (const Vector &v : loadVectors("object")) {
        SCOPED_TRACE(v.where());
        ASSERT_EQ(v.fields.size(), 3u);
        const QByteArray object = parseHex(v.fields[0]);
        // Fields are the object bytes as hex, the expected code as hex and the error code as
        // decimal. The object is wrapped as the only object of a query frame, with a closing flag.
        const QByteArray frame = BuildRawFrame(CmdQuery, CommNetwork, 1, 0, 0, object) + "\x7E";
        const ObjectWalk walk = WalkObjects(frame);
        ASSERT_EQ(walk.objects.size(), 1);
        EXPECT_FALSE(walk.truncated);
        EXPECT_EQ(walk.objects[0].code, std::stoul(v.fields[1], nullptr, 16));
        EXPECT_EQ(walk.objects[0].errorCode, std::stoul(v.fields[2]));
        EXPECT_EQ(walk.objects[0].length, static_cast<unsigned char>(object[0]));
        // The object starts right after the 13 header bytes, its first byte is its total length,
        // and the content begins after the length byte and the two code bytes.
        EXPECT_EQ(walk.objects[0].offset, 14);
        EXPECT_EQ(walk.objects[0].content.toByteArray(), object.mid(3));
    }
}
