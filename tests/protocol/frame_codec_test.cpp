// The codec helpers one by one, at their edges: sizes, counts beyond the bytes given, malformed
// object lengths.

#include "protocol/frame.h"
#include "protocol/frame_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace rm;
using namespace rmtest;

// Runs 2000 random inputs of 0 to 1100 bytes from a fixed seed, so any failure reproduces. Each
// input is checked against the bit-by-bit reference, and the table CRC is also checked when
// resumed from a prefix's result.
TEST(FrameCodec, crc_tableEqualsBitwiseOnRandomBytes)
{
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> length(0, 1100);
    for (int round = 0; round < 2000; ++round) {
        const QByteArray bytes = randomBytes(rng, length(rng));
        ASSERT_EQ(FrameCrc16(bytes), bitwiseCrc(bytes));
        // The split point moves with the round: round 5 on 3 bytes cuts at 2, so the CRC of the
        // first two bytes is continued over the last one. An empty input cuts at 0 and continues
        // the empty prefix's CRC over nothing.
        const qsizetype cut = bytes.isEmpty() ? 0 : round % bytes.size();
        ASSERT_EQ(FrameCrc16Continue(FrameCrc16(bytes.left(cut)), QByteArrayView(bytes).sliced(cut)),
                  FrameCrc16(bytes));
    }
}

// Offsets 3..6 hold the site number little-endian (78 56 34 12), offset 7 the device 0x21, and
// offsets 8..9 the packet number plus one, so 0 becomes 01 00. The array keeps its size, and bytes
// 0 and 15 keep their 0x55 fill.
TEST(FrameCodec, header_writesOffsets1To14AndLeavesOffset0)
{
    QByteArray frame(1024, '\x55');
    BuildFrameHeader(CmdSet, CommNetwork, 0x12345678, 0x21, 0, frame);
    EXPECT_EQ(frame.size(), 1024);
    EXPECT_EQ(frame[0], '\x55');
    EXPECT_EQ(hex(frame.mid(1, 14)), "03 01 78 56 34 12 21 01 00 80 01 03 FF 00");
    EXPECT_EQ(frame[15], '\x55');

    // An empty array is grown to 15 bytes with offset 0 left as 00, and packet 0x0041 comes out as
    // 42 00.
    QByteArray empty;
    BuildFrameHeader(CmdReport, CommSms, 1, 0, 0x0041, empty);
    ASSERT_EQ(empty.size(), 15);
    EXPECT_EQ(hex(empty), "00 02 01 01 00 00 00 00 42 00 00 01 01 00 00");

    QByteArray wrap;
    BuildFrameHeader(CmdQuery, CommSerial, 0, 0, 0xFFFF, wrap);
    EXPECT_EQ(hex(wrap.mid(8, 2)), "00 00"); // packet counter + 1, modulo 2^16
}

// Each object is a length byte, two code bytes low byte first, then the content. The length counts
// itself and the code: one content byte gives 04 02 0A 00, and none gives 03 02 33.
TEST(FrameCodec, appendObject_lengthCodeContent)
{
    QByteArray objects;
    AppendObject(objects, 0x0A02, QByteArray(1, '\0'));
    AppendObject(objects, 0x3302, QByteArray());
    AppendObject(objects, 0x0A10, QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_EQ(hex(objects), "04 02 0A 00 03 02 33 07 10 0A 01 02 03 04");

    // With 300 content bytes the object is capped at 255 bytes in all, so its length byte reads
    // 255 and only 252 content bytes are kept.
    QByteArray big;
    AppendObject(big, 0x0001, QByteArray(300, 'x'));
    EXPECT_EQ(big.size(), 255);
    EXPECT_EQ(static_cast<unsigned char>(big[0]), 255);
}

// The raw frame is the opening flag, 13 header bytes and two CRC bytes with no closing flag, 16
// here. Escaping the 15 bytes after offset 0 adds the closing flag for 17 in all, so none of them
// needed escaping.
TEST(FrameCodec, rawFrame_layout)
{
    const QByteArray raw = BuildRawFrame(CmdQuery, CommNetwork, 0x12345678, 0, 0, QByteArray());
    EXPECT_EQ(raw.size(), 16);
    EXPECT_EQ(EscapeFrame(raw, 15).size(), 17);
}

// The count is of bytes after offset 0. 3 gives 01, then 7E as 5E 7D, then 02; 100 is cut to those
// same 3; 1 takes only 01. Zero, a negative count or empty input leave only the two flags.
TEST(FrameCodec, escape_countsBeyondTheBytesAreCut)
{
    const QByteArray raw("\x7E\x01\x7E\x02", 4);
    EXPECT_EQ(hex(EscapeFrame(raw, 3)), "7E 01 5E 7D 02 7E");
    EXPECT_EQ(hex(EscapeFrame(raw, 100)), "7E 01 5E 7D 02 7E");
    EXPECT_EQ(hex(EscapeFrame(raw, 1)), "7E 01 7E");
    EXPECT_EQ(hex(EscapeFrame(raw, 0)), "7E 7E");
    EXPECT_EQ(hex(EscapeFrame(raw, -5)), "7E 7E");
    EXPECT_EQ(hex(EscapeFrame(QByteArray(), 10)), "7E 7E");
}

// Every one- and two-byte input, 65792 cases, must match the reference walk, which covers 5E 5D,
// 5E 7D, a lone 5E and a trailing 5E. Empty input still gets both flags.
TEST(FrameCodec, unescape_everyPairAgreesWithTheLiteralWalk)
{
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const QByteArray between{static_cast<char>(a), static_cast<char>(b)};
            ASSERT_EQ(UnescapeFrame(between), literalUnescape(between)) << a << ' ' << b;
        }
        const QByteArray one(1, static_cast<char>(a));
        ASSERT_EQ(UnescapeFrame(one), literalUnescape(one));
    }
    EXPECT_EQ(hex(UnescapeFrame(QByteArray())), "7E 7E");
}

// A 7E is prepended as offset 0 so that the count raw.size() escapes all of raw. Exactly two 7E in
// the output means no flag byte survived inside, and unescaping the interior must give the input
// back between flags.
TEST(FrameCodec, escapeThenUnescape_isIdentityOnRandomBytes)
{
    std::mt19937 rng(2);
    for (int round = 0; round < 2000; ++round) {
        const QByteArray raw = randomBytes(rng, round % 300);
        const QByteArray escaped = EscapeFrame("\x7E" + raw, raw.size());
        ASSERT_EQ(escaped.count('\x7E'), 2);
        ASSERT_EQ(UnescapeFrame(escaped.mid(1, escaped.size() - 2)), "\x7E" + raw + "\x7E");
    }
}

TEST(FrameCodec, hexPair_everyByte)
{
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(ByteToHexPair(static_cast<std::uint8_t>(v)), QString::asprintf("%02X", v));
}

// The call reads 4 pairs from text offset 2, skipping xx, and writes them from out offset 1,
// growing out from 2 to 5 bytes. It returns the offset just past the last written byte, 1 + 4 = 5.
TEST(FrameCodec, hexPairsToBytes_decodesAndChecksTheText)
{
    QByteArray out(2, '\x55');
    const auto end = HexPairsToBytes("xx020A7EFF", 2, out, 1, 4);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(*end, 5);
    EXPECT_EQ(hex(out), "55 02 0A 7E FF");

    // Lower case decodes wrong: 'a' counts as 0x61 - 0x37 = 0x2A.
    QByteArray lower;
    ASSERT_TRUE(HexPairsToBytes("0a", 0, lower, 0, 1).has_value());
    EXPECT_EQ(static_cast<unsigned char>(lower[0]), 0x2A);
    // Anything below 'A' is a "decimal digit": ':' is 10, ' ' is -16 (modulo 256).
    ASSERT_TRUE(HexPairsToBytes(":00 ", 0, lower, 0, 2).has_value());
    // ':' then '0' gives 10 * 16 + 0 = 0xA0; '0' then ' ' gives 0 * 16 - 16, which wraps to 0xF0.
    EXPECT_EQ(static_cast<unsigned char>(lower[0]), 0xA0);
    EXPECT_EQ(static_cast<unsigned char>(lower[1]), 0xF0);

    // Each failure leaves out as it was. 3 pairs need 6 characters but there are 4; from offset 1
    // only 3 characters remain for 2 pairs; offset 5 is past the text even for no pairs; any
    // negative offset or count is refused.
    QByteArray untouched("ab");
    EXPECT_FALSE(HexPairsToBytes("0102", 0, untouched, 0, 3).has_value());
    EXPECT_FALSE(HexPairsToBytes("0102", 1, untouched, 0, 2).has_value());
    EXPECT_FALSE(HexPairsToBytes("0102", 5, untouched, 0, 0).has_value());
    EXPECT_FALSE(HexPairsToBytes("0102", -1, untouched, 0, 1).has_value());
    EXPECT_FALSE(HexPairsToBytes("0102", 0, untouched, -1, 1).has_value());
    EXPECT_FALSE(HexPairsToBytes("0102", 0, untouched, 0, -1).has_value());
    EXPECT_EQ(untouched, QByteArray("ab"));
    // Zero pairs at the text's very end succeed even with an out offset of 7, past out's 2 bytes,
    // and the returned end is that offset unchanged.
    EXPECT_EQ(HexPairsToBytes("0102", 4, untouched, 7, 0), std::optional<qsizetype>(7));
}

TEST(FrameCodec, bytesToHex_upperCaseNoSeparators)
{
    EXPECT_EQ(BytesToHex(QByteArray("\x7E\x00\xAB\x5E", 4)), QStringLiteral("7E00AB5E"));
    EXPECT_EQ(BytesToHex(QByteArray()), QString());
}

// The count includes both '!' marks: 5 gives the three bytes past offset 0, 3 gives one (!01!),
// and 50 is cut to the three there are. 0 or an empty input gives only the marks, and offset 0's
// 7E is never written as hex.
TEST(FrameCodec, smsTextForm_countsBeyondTheBytesAreCut)
{
    const QByteArray raw("\x7E\x01\x02\x03", 4);
    EXPECT_EQ(SmsTextForm(raw, 5), QByteArray("!010203!"));
    EXPECT_EQ(SmsTextForm(raw, 50), QByteArray("!010203!"));
    EXPECT_EQ(SmsTextForm(raw, 3), QByteArray("!01!"));
    EXPECT_EQ(SmsTextForm(raw, 0), QByteArray("!!"));
    EXPECT_EQ(SmsTextForm(QByteArray(), 9), QByteArray("!!"));
}

// The built frame plus a closing flag is 17 bytes, the least the reader takes, so dropping that
// flag already fails. Offset 13 is overwritten to show that it is read as responseFlag. The packet
// number reads 0x1234 because the builder stored 0x1233 plus one.
TEST(FrameCodec, readHeader_needsAWholeFrame)
{
    QByteArray frame = BuildRawFrame(CmdReport, CommNetwork, 0xA1B2C3D4, 0x17, 0x1233, QByteArray()) + "\x7E";
    frame[13] = '\x05';
    const auto h = ReadFrameHeader(frame);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->linkType, 3);
    EXPECT_EQ(h->siteNumber, 0xA1B2C3D4U);
    EXPECT_EQ(h->deviceNumber, 0x17);
    EXPECT_EQ(h->packetNumber, 0x1234);
    EXPECT_EQ(h->interactionFlag, 0x00);
    EXPECT_EQ(h->commandCode, 1);
    EXPECT_EQ(h->responseFlag, 5);
    EXPECT_FALSE(ReadFrameHeader(frame.left(16)).has_value());
    EXPECT_FALSE(ReadFrameHeader(QByteArray()).has_value());
}

namespace {
QByteArray frameAround(const QByteArray &objectBytes)
{
    // Header, the given object bytes as they are, a CRC and a flag: lengths need not add up.
    return BuildRawFrame(CmdQuery, CommNetwork, 1, 0, 0, objectBytes) + "\x7E";
}
} // namespace

TEST(FrameCodec, walk_stopsInsideTheFrame)
{
    // Well formed: two objects, nothing left over.
    const QByteArray wellFormed = frameAround(QByteArray::fromHex("04020A01"
                                                                  "0310FB"));
    ObjectWalk w = WalkObjects(wellFormed);
    EXPECT_FALSE(w.truncated);
    ASSERT_EQ(w.objects.size(), 2);
    // The second object's code bytes 10 FB form 0xFB10. The walk reports code 0x0B10 with the top
    // four bits, 0xF, as errorCode, and its content is empty since its length is 3.
    EXPECT_EQ(w.objects[1].code, 0x0B10);
    EXPECT_EQ(w.objects[1].errorCode, 0xF);
    EXPECT_TRUE(w.objects[1].content.isEmpty());

    // No objects.
    w = WalkObjects(frameAround(QByteArray()));
    EXPECT_FALSE(w.truncated);
    EXPECT_TRUE(w.objects.isEmpty());

    // A length byte 0, 1 or 2 ends the walk (it would never advance past the object).
    for (const char *bad : {"04020A01"
                            "00020A",
                            "01020A", "02020A01"}) {
        w = WalkObjects(frameAround(QByteArray::fromHex(bad)));
        EXPECT_TRUE(w.truncated) << bad;
    }
    // The object before the bad length byte is still kept: one object, then truncated.
    w = WalkObjects(frameAround(QByteArray::fromHex("04020A01"
                                                    "00020A")));
    EXPECT_EQ(w.objects.size(), 1);

    // An object running into the CRC, or past the end of everything.
    w = WalkObjects(frameAround(QByteArray::fromHex("05020A01")));
    EXPECT_TRUE(w.truncated);
    // Length 5 needs one byte more than the four present, so the only object is dropped rather
    // than cut short.
    EXPECT_TRUE(w.objects.isEmpty());
    w = WalkObjects(frameAround(QByteArray::fromHex("FF020A01")));
    EXPECT_TRUE(w.truncated);

    // Too short to be a frame.
    w = WalkObjects(QByteArray(16, '\x04'));
    EXPECT_TRUE(w.truncated);
    EXPECT_TRUE(w.objects.isEmpty());
    EXPECT_TRUE(WalkObjects(QByteArray()).truncated);
}

TEST(FrameCodec, split_malformedLengthsEndTheWalkAtTheFrameEnd)
{
    // Length byte 0 in the middle: the rest goes as the last run of bytes, no endless loop.
    QByteArray objects = QByteArray::fromHex("04020A01"
                                             "00020A0102");
    QByteArray raw = BuildRawFrame(CmdSet, CommSms, 1, 0, 0, objects);
    // The payload length counts the 13 header bytes plus the objects, and a part's objects start
    // at offset 14.
    QList<SmsPart> parts = SplitSmsParts(raw, 13 + objects.size());
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].raw.mid(14, objects.size()), objects);
    EXPECT_TRUE(parts[0].last);

    // A length byte 0 after the first part is full.
    objects.clear();
    // Twenty 4-byte objects make 80 bytes, so the 16th object's length byte sits at 15 * 4 = 60.
    for (int k = 0; k < 20; ++k)
        AppendObject(objects, 0x0A10, QByteArray(1, char(k)));
    objects[60] = 0; // the 16th object's length byte
    raw = BuildRawFrame(CmdSet, CommSms, 1, 0, 0, objects);
    parts = SplitSmsParts(raw, 13 + objects.size());
    // The first part closes after 13 whole objects, 52 bytes, before the zeroed length. The second
    // takes the remaining 28 bytes, from the zero on as one run; raw.size() - 16 drops flag,
    // header and CRC.
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].raw.mid(14, 52) + parts[1].raw.mid(14, parts[1].raw.size() - 16), objects);

    // Lengths adding up beyond the payload: the walk stops at its end.
    objects = QByteArray::fromHex("04020A01"
                                  "40020A01");
    // The second length, 0x40, asks for 64 bytes where only 4 remain.
    raw = BuildRawFrame(CmdSet, CommSms, 1, 0, 0, objects);
    parts = SplitSmsParts(raw, 13 + objects.size());
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].raw.mid(14, objects.size()), objects);

    // A payload length beyond the bytes given is cut to them; below a header there is nothing.
    parts = SplitSmsParts(raw, 500);
    ASSERT_EQ(parts.size(), 1);
    // Here raw is 24 bytes, and 500 is cut to the 23 past offset 0, so the old CRC pair goes along
    // as payload. 1 + 23 + 2 new CRC bytes make 26, and the count adds the closing flag for 27.
    EXPECT_EQ(parts[0].count, raw.size() - 1 + 4);
    // A payload of 12 cannot hold the 13 header bytes. With 5 bytes, 13 is cut down to 4, which is
    // also below a header.
    EXPECT_TRUE(SplitSmsParts(raw, 12).isEmpty());
    EXPECT_TRUE(SplitSmsParts(QByteArray(5, '\x04'), 13).isEmpty());
}

// Runs 5000 rounds. Every split must end, keep the header in each part and rebuild exactly the
// payload's object bytes, with the last part flagged.
TEST(FrameCodec, split_randomGarbageNeverLoopsAndCoversThePayload)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> length(0, 1100);
    for (int round = 0; round < 5000; ++round) {
        QByteArray raw = randomBytes(rng, length(rng));
        if (round % 2) // many zero and small length bytes
            for (char &ch : raw)
                ch = static_cast<char>(static_cast<unsigned char>(ch) % 8);
        // The payload ends at raw's last byte or up to 2 bytes before it. Under 13, including
        // negative values for inputs of 0 to 2 bytes, no part is made.
        const qsizetype payload = raw.size() - 1 - round % 3;
        const QList<SmsPart> parts = SplitSmsParts(raw, payload);
        if (payload < 13) {
            ASSERT_TRUE(parts.isEmpty());
            continue;
        }
        QByteArray joined;
        for (const SmsPart &part : parts) {
            ASSERT_EQ(part.raw.mid(1, 13), raw.mid(1, 13));
            joined += part.raw.mid(14, part.raw.size() - 16);
        }
        ASSERT_EQ(joined, raw.mid(14, payload - 13));
        ASSERT_TRUE(parts.back().last);
    }
}
