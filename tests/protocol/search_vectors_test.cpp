// The search cases, read from vectors/frame_vectors.txt, plus the edges of the
// candidate size that are too long to write there.

#include "protocol/frame.h"
#include "protocol/frame_search.h"
#include "protocol/frame_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace rm;
using namespace rmtest;

namespace {

SearchOutcome parseOutcome(const std::string &text)
{
    if (text == "Found")
        return SearchOutcome::Found;
    if (text == "NoMatch")
        return SearchOutcome::NoMatch;
    if (text == "Failure")
        return SearchOutcome::Failure;
    throw std::runtime_error("unknown outcome " + text);
}

const char *name(SearchOutcome o)
{
    switch (o) {
    case SearchOutcome::Found:
        return "Found";
    case SearchOutcome::NoMatch:
        return "NoMatch";
    case SearchOutcome::Failure:
        return "Failure";
    }
    return "?";
}

void expectSame(const SearchResult &a, const SearchResult &b)
{
    EXPECT_STREQ(name(a.outcome), name(b.outcome));
    EXPECT_EQ(a.logText.toStdString(), b.logText.toStdString());
    EXPECT_EQ(hex(a.frame), hex(b.frame));
    EXPECT_EQ(a.smsResponseSeen, b.smsResponseSeen);
    EXPECT_EQ(a.smsHeaderParsed, b.smsHeaderParsed);
    EXPECT_EQ(a.smsSender.toStdString(), b.smsSender.toStdString());
}

// A binary frame on the wire: header, `objectBytes` bytes of objects (none 0x7E or 0x5E), CRC.
QByteArray wireFrameWithObjects(int objectBytes)
{
    QByteArray objects;
    while (objects.size() < objectBytes) {
        const int width = std::min(objectBytes - int(objects.size()) - 3, 200);
        AppendObject(objects, 0x0A10, QByteArray(std::max(width, 0), '\x11'));
    }
    const QByteArray raw = BuildRawFrame(CmdSet, CommNetwork, 0x01020304, 1, 0, objects);
    return EscapeFrame(raw, raw.size() - 1);
}

} // namespace

TEST(SearchVectors, everyVectorGivesItsOutcome)
{
    const auto vectors = loadVectors("search");
    ASSERT_GE(vectors.size(), 20u);
    for (const Vector &v : vectors) {
        SCOPED_TRACE(v.where());
        ASSERT_GE(v.fields.size(), 5u);
        const bool sms = v.fields[0] == "sms";
        const QByteArray chunk = parseBytesOrText(v.fields[1]);
        const SearchOutcome outcome = parseOutcome(v.fields[2]);
        const SearchResult r = sms ? SearchSmsFrame(chunk) : SearchBinaryFrame(chunk);
        EXPECT_STREQ(name(r.outcome), name(outcome));
        EXPECT_EQ(r.logText.toStdString(), v.fields[3] == "-" ? std::string() : v.fields[3]);
        EXPECT_EQ(hex(r.frame), hex(parseHex(v.fields[4])));
        if (sms) {
            const QByteArray sender = v.fields.size() > 5 ? parseText(v.fields[5]) : QByteArray();
            EXPECT_EQ(r.smsSender.toStdString(), sender.toStdString());
            EXPECT_EQ(r.smsResponseSeen, chunk.contains("+CMGR: "));
            // The literal, step-by-step search agrees on every vector.
            expectSame(r, literalSmsSearch(chunk));
        } else {
            expectSame(r, literalBinarySearch(chunk));
        }
        if (r.outcome == SearchOutcome::Found) {
            EXPECT_GE(r.frame.size(), MinFrameBytes);
            EXPECT_TRUE(ReadFrameHeader(r.frame).has_value());
        }
    }
}

TEST(SearchVectors, sms_fiftyCharactersOrFewerNeverYieldAFrame)
{
    // A valid frame text placed as early as it can go, in responses cut to every length up to 50.
    const QByteArray full = "+CMGR: \"REC READ\",\"1\"!020178563412000100800102FF04020A00C60E!";
    ASSERT_EQ(SearchSmsFrame(full).outcome, SearchOutcome::Failure); // the "!" is before index 50
    for (qsizetype n = 0; n <= 50; ++n)
        EXPECT_EQ(SearchSmsFrame(full.left(n)).outcome, SearchOutcome::Failure) << n;
}

TEST(SearchVectors, sms_senderParsedAndReturnedVerbatim)
{
    const QByteArray response = "\r\n+CMGR: \"REC UNREAD\",\"+86;AT+CMGD=1,4\",,\"24/05/01\"\r\n"
                                "..............!020178563412000100800102FF04020A00C60E!\r\nOK\r\n";
    const SearchResult r = SearchSmsFrame(response);
    EXPECT_EQ(r.outcome, SearchOutcome::Found);
    EXPECT_TRUE(r.smsHeaderParsed);
    // Not ours to judge: the SMS link checks the number before it reaches the modem.
    EXPECT_EQ(r.smsSender, QStringLiteral("+86;AT+CMGD=1,4"));
}

TEST(SearchVectors, sms_earliestStatusMarkerWins)
{
    const QByteArray response = "\r\n+CMGR: \"REC UNREAD\",\"111\",\"REC READ\",\"222\"\r\n"
                                "..............................!020178563412000100800102FF04020A00C60E!";
    EXPECT_EQ(SearchSmsFrame(response).smsSender, QStringLiteral("111"));
    const QByteArray reversed = "\r\n+CMGR: \"REC READ\",\"222\",\"REC UNREAD\",\"111\"\r\n";
    EXPECT_EQ(SearchSmsFrame(reversed).smsSender, QStringLiteral("222"));
}

TEST(SearchVectors, binary_candidateOf1022BytesBetweenFlagsIsFound)
{
    // 1022 bytes between the flags: 13 header + 1007 objects + 2 CRC.
    const QByteArray wire = wireFrameWithObjects(1007);
    ASSERT_EQ(wire.size(), 1024);
    const SearchResult r = SearchBinaryFrame(wire);
    ASSERT_EQ(r.outcome, SearchOutcome::Found);
    EXPECT_EQ(r.frame.size(), MaxFrameBytes);
    EXPECT_EQ(r.logText.size(), 2 * 1024);
}

TEST(SearchVectors, binary_candidateOver1022BytesIsSkipped)
{
    // 1023 bytes between the flags: skipped as no candidate, never decoded.
    const QByteArray wire = wireFrameWithObjects(1008);
    ASSERT_EQ(wire.size(), 1025);
    const SearchResult r = SearchBinaryFrame(wire);
    EXPECT_EQ(r.outcome, SearchOutcome::Failure);
    EXPECT_TRUE(r.frame.isEmpty());
    EXPECT_TRUE(r.logText.isEmpty());
    expectSame(r, literalBinarySearch(wire));

    // An earlier candidate that was decoded still makes it a NoMatch: the chunk ends on a flag.
    QByteArray twoFlags = wire;
    twoFlags[20] = '\x7E';
    const SearchResult n = SearchBinaryFrame(twoFlags);
    EXPECT_EQ(n.outcome, SearchOutcome::NoMatch);
    EXPECT_EQ(n.logText.toLatin1(), twoFlags.left(21).toHex().toUpper());
    expectSame(n, literalBinarySearch(twoFlags));
}

TEST(SearchVectors, binary_escapedCandidateCountsItsWireBytes)
{
    // A frame of 1007 object bytes whose content is all 0x7E escapes to far more than 1022
    // bytes between the flags: skipped, although it would decode into 1024 bytes.
    QByteArray objects;
    while (objects.size() < 1007) {
        const int width = std::min(1007 - int(objects.size()) - 3, 200);
        AppendObject(objects, 0x0A10, QByteArray(width, '\x7E'));
    }
    const QByteArray raw = BuildRawFrame(CmdSet, CommNetwork, 1, 1, 0, objects);
    EXPECT_EQ(SearchBinaryFrame(EscapeFrame(raw, raw.size() - 1)).outcome, SearchOutcome::Failure);
}
