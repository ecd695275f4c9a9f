// Fuzz entry: the binary frame search of the serial and network links, checked against a plain
// reading of its rule that unescapes and CRCs every candidate afresh (the search under test does
// it incrementally, once per byte).

#include "fuzz_check.h"
#include "fuzz_entries.h"

#include "protocol/frame.h"
#include "protocol/frame_search.h"

#include <QByteArray>
#include <QByteArrayView>

namespace rm::fuzz {

namespace {

bool crcMatches(const QByteArray &decoded)
{
    const qsizetype n = decoded.size();
    if (n < MinFrameBytes)
        return false;
    const std::uint16_t crc = FrameCrc16(QByteArrayView(decoded).sliced(1, n - 4));
    return (crc & 0xFF) == static_cast<unsigned char>(decoded[n - 3]) &&
           (crc >> 8) == static_cast<unsigned char>(decoded[n - 2]);
}

// The rule, one candidate at a time: the first flag starts every candidate; each later flag at
// least 17 bytes on (counting both flags) closes one, up to 1022 bytes between the flags.
SearchResult literalSearch(QByteArrayView chunk)
{
    SearchResult result;
    const qsizetype n = chunk.size();
    const qsizetype i = chunk.indexOf(char(FrameFlag));
    if (i < 0)
        return result;
    QByteArray lastDecoded;
    qsizetype lastEnd = -1;
    for (qsizetype j = i + 1; j < n; ++j) {
        if (static_cast<unsigned char>(chunk[j]) != FrameFlag || j - i + 1 < MinCandidateBytes)
            continue;
        if (j - i - 1 > MaxCandidateBetweenBytes)
            break;
        lastDecoded = UnescapeFrame(chunk.sliced(i + 1, j - i - 1));
        lastEnd = j;
        if (crcMatches(lastDecoded)) {
            result.outcome = SearchOutcome::Found;
            result.frame = lastDecoded;
            result.logText = BytesToHex(chunk.sliced(i, j - i + 1));
            return result;
        }
    }
    if (lastEnd >= 0 && static_cast<unsigned char>(chunk[n - 1]) == FrameFlag) {
        result.outcome = SearchOutcome::NoMatch;
        result.frame = lastDecoded;
        result.logText = BytesToHex(chunk.sliced(i, lastEnd - i + 1));
    }
    return result;
}

} // namespace

int binaryFrameSearchEntry(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView chunk(data, qsizetype(size));
    const SearchResult found = SearchBinaryFrame(chunk);
    const SearchResult expected = literalSearch(chunk);

    RM_FUZZ_CHECK(found.outcome == expected.outcome);
    RM_FUZZ_CHECK(found.frame == expected.frame);
    RM_FUZZ_CHECK(found.logText == expected.logText);
    RM_FUZZ_CHECK(!found.smsResponseSeen && !found.smsHeaderParsed && found.smsSender.isEmpty());

    switch (found.outcome) {
    case SearchOutcome::Found:
        RM_FUZZ_CHECK(found.frame.size() >= MinFrameBytes && found.frame.size() <= MaxFrameBytes);
        RM_FUZZ_CHECK(static_cast<unsigned char>(found.frame.front()) == FrameFlag);
        RM_FUZZ_CHECK(static_cast<unsigned char>(found.frame.back()) == FrameFlag);
        RM_FUZZ_CHECK(crcMatches(found.frame));
        // Whatever the search hands on, the header and the object walk can read safely.
        RM_FUZZ_CHECK(ReadFrameHeader(found.frame).has_value());
        for (const MonitorObject &object : WalkObjects(found.frame).objects)
            RM_FUZZ_CHECK(object.offset + object.length <= found.frame.size() - 3);
        break;
    case SearchOutcome::NoMatch:
        RM_FUZZ_CHECK(!found.logText.isEmpty());
        RM_FUZZ_CHECK(found.frame.size() <= MaxFrameBytes);
        break;
    case SearchOutcome::Failure:
        RM_FUZZ_CHECK(found.logText.isEmpty() && found.frame.isEmpty());
        break;
    }
    return 0;
}

} // namespace rm::fuzz
