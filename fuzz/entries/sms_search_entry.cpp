// Fuzz entry: the search of the modem's read-message response ("+CMGR: ...") for the "!"-framed
// hexadecimal text form of a frame.

#include "fuzz_check.h"
#include "fuzz_entries.h"

#include "protocol/frame.h"
#include "protocol/frame_search.h"

#include <QByteArray>
#include <QByteArrayView>

namespace rm::fuzz {

// Checks SearchSmsFrame only against what the chunk itself shows. Found and NoMatch must both
// point back to a "!"-delimited candidate inside the chunk, and the frame must be that candidate
// decoded.
int smsFrameSearchEntry(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView chunk(data, qsizetype(size));
    const SearchResult found = SearchSmsFrame(chunk);
    // A response is any chunk that holds "+CMGR: " anywhere. The search must report it seen
    // exactly then, and may only parse a header when it was seen.
    const bool response = chunk.indexOf(QByteArrayView("+CMGR: ")) >= 0;

    RM_FUZZ_CHECK(found.smsResponseSeen == response);
    RM_FUZZ_CHECK(!found.smsHeaderParsed || response);
    RM_FUZZ_CHECK(found.smsSender.size() <= chunk.size());

    switch (found.outcome) {
    case SearchOutcome::Found:
    case SearchOutcome::NoMatch: {
        RM_FUZZ_CHECK(found.smsHeaderParsed);
        // The candidate is searched in chunk.sliced(SmsScanStart), so a result other than Failure
        // needs a chunk longer than that start.
        RM_FUZZ_CHECK(chunk.size() > SmsScanStart);
        const QByteArray candidate = found.logText.toLatin1();
        // The candidate is text of the response from index 50 on, between two "!".
        RM_FUZZ_CHECK(candidate.size() >= 18);
        RM_FUZZ_CHECK(candidate.front() == '!' && candidate.back() == '!');
        const qsizetype at = chunk.sliced(SmsScanStart).indexOf(QByteArrayView(candidate));
        RM_FUZZ_CHECK(at >= 0);
        // The decoded frame is the candidate's hex pairs between "!" flags.
        const qsizetype count = (candidate.size() - 2) / 2;
        QByteArray body;
        RM_FUZZ_CHECK(HexPairsToBytes(candidate, 1, body, 0, count).has_value());
        RM_FUZZ_CHECK(found.frame == '!' + body + '!');
        RM_FUZZ_CHECK(found.frame.size() <= MaxFrameBytes);
        if (found.outcome == SearchOutcome::Found) {
            const qsizetype n = found.frame.size();
            RM_FUZZ_CHECK(n >= MinFrameBytes);
            // The CRC covers indices 1 to n-4, everything between the start flag and the two CRC
            // bytes. For n = 17 that is indices 1..13, with the low byte at 14, the high byte at
            // 15 and the closing "!" at 16.
            const std::uint16_t crc = FrameCrc16(QByteArrayView(found.frame).sliced(1, n - 4));
            RM_FUZZ_CHECK((crc & 0xFF) == static_cast<unsigned char>(found.frame[n - 3]));
            RM_FUZZ_CHECK((crc >> 8) == static_cast<unsigned char>(found.frame[n - 2]));
            RM_FUZZ_CHECK(ReadFrameHeader(found.frame).has_value());
        } else {
            // NoMatch is only expected when the chunk ends on "!".
            RM_FUZZ_CHECK(chunk.back() == '!');
        }
        break;
    }
    case SearchOutcome::Failure:
        RM_FUZZ_CHECK(found.logText.isEmpty() && found.frame.isEmpty());
        break;
    }
    return 0;
}

} // namespace rm::fuzz
