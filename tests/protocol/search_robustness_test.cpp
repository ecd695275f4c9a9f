// Random chunks of every length 0..1100 through both searches and the object walk: nothing reads
// or writes outside the bytes given (the sanitizer build checks), the outcomes keep their
// invariants, and the incremental binary search agrees with the literal step-by-step one.

#include "protocol/frame.h"
#include "protocol/frame_search.h"
#include "protocol/frame_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace rm;
using namespace rmtest;

namespace {

// Bytes drawn mostly from the ones the searches react to.
QByteArray biasedChunk(std::mt19937 &rng, qsizetype length, bool sms)
{
    // 0x7E appears twice, so it is drawn about twice as often as the other alphabet bytes.
    static const char binaryAlphabet[] = {'\x7E', '\x7E', '\x5E', '\x5D', '\x7D', '\x00', '\x03', '\x04'};
    static const char smsAlphabet[] = "!!!0123456789ABCDEFabc\"+,REC";
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> binaryIndex(0, int(sizeof binaryAlphabet) - 1);
    // The minus 2 keeps the string's terminating NUL out of the draw.
    std::uniform_int_distribution<int> smsIndex(0, int(sizeof smsAlphabet) - 2);
    QByteArray out(length, Qt::Uninitialized);
    for (qsizetype k = 0; k < length; ++k) {
        // Values 0..2 of 0..9 make about 30% of the bytes uniformly random. The rest come from the
        // alphabet.
        if (pick(rng) < 3)
            out[k] = static_cast<char>(byte(rng));
        else
            out[k] = sms ? smsAlphabet[smsIndex(rng)] : binaryAlphabet[binaryIndex(rng)];
    }
    if (sms && length > 40) {
        // The head is 33 bytes. With length over 40 the replace overwrites bytes without growing
        // the chunk, and SMS chunks start like a modem read response.
        const QByteArray head = "\r\n+CMGR: \"REC READ\",\"+123\",,\"x\"\r\n";
        out.replace(0, head.size(), head);
    }
    return out;
}

// Found frames must lie within the size bounds and start and end with the flag. Their CRC covers
// bytes 1..size-4 and is stored low byte first at size-3 and size-2. For a 20-byte frame that
// means bytes 1..16, with the CRC at 17 and 18.
void checkInvariants(const SearchResult &r, char flag)
{
    switch (r.outcome) {
    case SearchOutcome::Found: {
        ASSERT_GE(r.frame.size(), MinFrameBytes);
        ASSERT_LE(r.frame.size(), MaxFrameBytes);
        ASSERT_EQ(r.frame.front(), flag);
        ASSERT_EQ(r.frame.back(), flag);
        const std::uint16_t crc = FrameCrc16(QByteArrayView(r.frame).sliced(1, r.frame.size() - 4));
        ASSERT_EQ(static_cast<unsigned char>(r.frame[r.frame.size() - 3]), crc & 0xFF);
        ASSERT_EQ(static_cast<unsigned char>(r.frame[r.frame.size() - 2]), crc >> 8);
        ASSERT_FALSE(r.logText.isEmpty());
        break;
    }
    case SearchOutcome::NoMatch:
        ASSERT_GE(r.frame.size(), 2);
        ASSERT_LE(r.frame.size(), MaxFrameBytes);
        ASSERT_FALSE(r.logText.isEmpty());
        break;
    case SearchOutcome::Failure:
        // Failure carries neither frame nor log.
        ASSERT_TRUE(r.frame.isEmpty());
        ASSERT_TRUE(r.logText.isEmpty());
        break;
    }
    // Whatever came back can be read and walked without leaving it.
    (void)ReadFrameHeader(r.frame);
    // The header read and the walk run on every outcome, including the empty frame of a Failure.
    const ObjectWalk walk = WalkObjects(r.frame);
    for (const MonitorObject &o : walk.objects) {
        ASSERT_GE(o.offset, ObjectsOffset);
        ASSERT_LE(o.offset + o.length, r.frame.size() - 3);
    }
}

} // namespace

TEST(SearchRobustness, randomChunksOfEveryLengthNeverCrash)
{
    std::mt19937 rng(99);
    int found = 0;
    int noMatch = 0;
    for (qsizetype length = 0; length <= 1100; ++length) {
        SCOPED_TRACE(length);
        // Kind 0 is uniform random bytes, kind 2 is the biased SMS chunk, and kinds 1 and 3 are
        // biased binary chunks. Both searches run on every chunk.
        for (int kind = 0; kind < 4; ++kind) {
            const QByteArray chunk =
                kind == 0 ? randomBytes(rng, length) : biasedChunk(rng, length, kind == 2);
            const SearchResult bin = SearchBinaryFrame(chunk);
            checkInvariants(bin, '\x7E');
            const SearchResult sms = SearchSmsFrame(chunk);
            checkInvariants(sms, '!');
            found += (bin.outcome == SearchOutcome::Found) + (sms.outcome == SearchOutcome::Found);
            noMatch += (bin.outcome == SearchOutcome::NoMatch) + (sms.outcome == SearchOutcome::NoMatch);

            const ObjectWalk walk = WalkObjects(chunk);
            for (const MonitorObject &o : walk.objects)
                ASSERT_LE(o.offset + o.length, chunk.size() - 3);
            (void)ReadFrameHeader(chunk);
            // The SMS split and the text helpers on the same bytes, with every kind of count.
            const qsizetype payload = length % 7 == 0 ? length + 5 : length - 1 - qsizetype(length % 5);
            for (const SmsPart &part : SplitSmsParts(chunk, payload))
                ASSERT_EQ(part.count, part.raw.size() + 1);
            (void)SmsTextForm(chunk, length + 3);
            (void)EscapeFrame(chunk, length + 3);
            QByteArray out;
            (void)HexPairsToBytes(chunk, length / 3, out, 1, length / 2);
        }
    }
    // The biased chunks reach the NoMatch outcome; they are not all trivial failures.
    EXPECT_GT(noMatch, 100);
    (void)found;
}

TEST(SearchRobustness, incrementalBinarySearchAgreesWithTheLiteralOne)
{
    std::mt19937 rng(4242);
    std::uniform_int_distribution<int> length(0, 1100);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        QByteArray chunk = biasedChunk(rng, length(rng), false);
        // Now and then a real frame inside, with or without damage.
        if (round % 3 == 0 && chunk.size() > 30) {
            QByteArray objects;
            AppendObject(objects, 0x0A02, QByteArray(1, char(round)));
            QByteArray wire =
                EscapeFrame(BuildRawFrame(CmdQuery, CommSerial, std::uint32_t(round), 0x7E, 0, objects), 20);
            if (round % 2)
                wire[5] = static_cast<char>(wire[5] ^ 1);
            chunk.replace(round % 20, wire.size(), wire);
        }
        const SearchResult fast = SearchBinaryFrame(chunk);
        const SearchResult slow = literalBinarySearch(chunk);
        // The outcome, log text and frame must be identical, so any difference between the
        // incremental and literal searches shows up.
        ASSERT_EQ(int(fast.outcome), int(slow.outcome));
        ASSERT_EQ(fast.logText, slow.logText);
        ASSERT_EQ(hex(fast.frame), hex(slow.frame));
    }
}

TEST(SearchRobustness, smsSearchAgreesWithTheLiteralOne)
{
    std::mt19937 rng(4343);
    std::uniform_int_distribution<int> length(0, 1100);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        QByteArray chunk = biasedChunk(rng, length(rng), true);
        // The frame text is placed at 50+round%40, only in chunks over 120 bytes. Odd rounds
        // overwrite its character 7 with a lower-case 'a'.
        if (round % 3 == 0 && chunk.size() > 120) {
            QByteArray objects;
            AppendObject(objects, 0x0A02, QByteArray(1, char(round)));
            QByteArray text =
                SmsTextForm(BuildRawFrame(CmdQuery, CommSms, std::uint32_t(round), 0, 0, objects), 21);
            if (round % 2)
                text[7] = 'a';
            chunk.replace(50 + round % 40, text.size(), text);
        }
        const SearchResult fast = SearchSmsFrame(chunk);
        const SearchResult slow = literalSmsSearch(chunk);
        ASSERT_EQ(int(fast.outcome), int(slow.outcome));
        ASSERT_EQ(fast.logText, slow.logText);
        ASSERT_EQ(hex(fast.frame), hex(slow.frame));
        // The SMS search also reports the sender and two header flags, and the literal search must
        // match each one.
        ASSERT_EQ(fast.smsSender, slow.smsSender);
        ASSERT_EQ(fast.smsHeaderParsed, slow.smsHeaderParsed);
        ASSERT_EQ(fast.smsResponseSeen, slow.smsResponseSeen);
    }
}

TEST(SearchRobustness, manyFlagsInOneChunkStayLinear)
{
    // 1025 flags: about a thousand candidates of one start flag, each decoded incrementally.
    const QByteArray flags(1025, '\x7E');
    const SearchResult r = SearchBinaryFrame(flags);
    EXPECT_EQ(r.outcome, SearchOutcome::NoMatch);
    // The log text holds 2048 characters, the hex of 1024 bytes, although the chunk has 1025.
    EXPECT_EQ(r.logText.size(), 2 * 1024);
    EXPECT_EQ(hex(r.frame), hex(literalBinarySearch(flags).frame));
}
