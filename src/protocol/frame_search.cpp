// The search phase of ReceiveFrame: finding, decoding and CRC-checking one frame in
// one received chunk. Pure functions over the chunk; the dispatch (P1-P9, F1-F2) is the engine's.
//
// Decisions taken here:
// - Candidate length (binary): the written rule says "j - i is at least 17" while its
//   failure handling speaks of "a candidate shorter than 17 bytes". We take the
//   latter: the bytes i..j must be at least 17 (j - i >= 16), the length of a frame with no
//   objects, so that every well-formed frame can be found. The SMS rule ("j - i below
//   17 is skipped") is kept as written; it cannot reject a well-formed SMS frame (31+ characters).
// - A decoded candidate shorter than MinFrameBytes (heavy escaping, or a short SMS candidate) is
//   never Found, even if its CRC happens to match: it is treated as a CRC mismatch (it still
//   counts as a decoded candidate). Downstream readers can then rely on a full header.
// - A candidate with more than 1022 bytes between its flags (binary), or more than 1022 decoded
//   bytes (SMS, impossible within 1025 bytes), is skipped as no candidate: not decoded, not
//   logged, never written past the 1024-byte decoded frame.
// - Indexes are 0-based as the rules write them ("scanning from 0"); "from index 6" and
//   "from index 50" are taken the same way.
// - Decoding is incremental for the binary search: the candidates of one start flag are prefixes
//   of each other, and unescaping a prefix gives a prefix of the longer candidate's result (a
//   trailing 0x5E is copied either way, since the flag after it is neither 0x5D nor 0x7D). So each
//   byte is unescaped and CRC'd once however many flags a chunk holds; results are those of the
//   per-candidate rule (the tests compare against a literal implementation).

#include "protocol/frame_search.h"

#include "protocol/frame.h"

#include <array>
#include <cstring>
#include <string_view>

namespace rm {

namespace {

const unsigned char *findByte(const unsigned char *from, const unsigned char *end, unsigned char b)
{
    if (from >= end)
        return nullptr;
    return static_cast<const unsigned char *>(std::memchr(from, b, std::size_t(end - from)));
}

// Whether body[0 .. bodyLength) (a decoded frame without its flags) ends in the CRC of the bytes
// before it, given `crc` over its first bodyLength - 2 bytes.
bool crcMatches(const char *body, qsizetype bodyLength, std::uint16_t crc)
{
    if (bodyLength + 2 < MinFrameBytes)
        return false;
    const auto lo = static_cast<unsigned char>(body[bodyLength - 2]);
    const auto hi = static_cast<unsigned char>(body[bodyLength - 1]);
    return (crc & 0xFF) == lo && (crc >> 8) == hi;
}

QByteArray framed(const char *body, qsizetype bodyLength, char flag)
{
    QByteArray frame(bodyLength + 2, Qt::Uninitialized);
    char *f = frame.data();
    f[0] = flag;
    std::memcpy(f + 1, body, std::size_t(bodyLength));
    f[bodyLength + 1] = flag;
    return frame;
}

} // namespace

SearchResult SearchBinaryFrame(QByteArrayView chunk)
{
    SearchResult result;
    const auto *c = reinterpret_cast<const unsigned char *>(chunk.data());
    const qsizetype n = chunk.size();
    const unsigned char *chunkEnd = c + n;

    // Step 1: the first flag is the start flag; no flag at all is the failure path.
    const unsigned char *start = findByte(c, chunkEnd, FrameFlag);
    if (!start)
        return result;
    const qsizetype i = start - c;

    // body: the decoded bytes between the flags of the current candidate (decoded[1 ..]).
    std::array<char, MaxFrameBytes> decoded;
    char *body = decoded.data() + 1;
    qsizetype bodyLength = 0;
    qsizetype nextIn = i + 1; // next chunk byte to unescape
    qsizetype crcLength = 0;  // body bytes covered by `crc`
    std::uint16_t crc = 0;
    qsizetype lastEnd = -1; // end flag of the last decoded candidate

    // Step 2: every later flag j closes a candidate i..j.
    for (const unsigned char *flag = findByte(start + 1, chunkEnd, FrameFlag); flag;
         flag = findByte(flag + 1, chunkEnd, FrameFlag)) {
        const qsizetype j = flag - c;
        if (j - i + 1 < MinCandidateBytes)
            continue;
        if (j - i - 1 > MaxCandidateBetweenBytes)
            break; // this and every later flag is too far: no more candidates
        // Unescape chunk[nextIn .. j-1], appending to the body (see the note on prefixes above).
        bodyLength += UnescapeInto(chunk.sliced(nextIn, j - nextIn), body + bodyLength);
        nextIn = j; // a 0x5E at j-1 was copied as last; a longer candidate reads 5E 7E the same way
        if (bodyLength >= 2 && crcLength < bodyLength - 2) {
            crc = FrameCrc16Continue(crc, QByteArrayView(body + crcLength, bodyLength - 2 - crcLength));
            crcLength = bodyLength - 2;
        }
        lastEnd = j;
        if (crcMatches(body, bodyLength, crc)) {
            result.outcome = SearchOutcome::Found;
            result.frame = framed(body, bodyLength, static_cast<char>(FrameFlag));
            result.logText = BytesToHex(chunk.sliced(i, j - i + 1));
            return result;
        }
    }

    // Step 3: no match. Only a chunk that ends on a flag after a decoded candidate is NoMatch.
    if (lastEnd >= 0 && c[n - 1] == FrameFlag) {
        result.outcome = SearchOutcome::NoMatch;
        result.frame = framed(body, bodyLength, static_cast<char>(FrameFlag));
        result.logText = BytesToHex(chunk.sliced(i, lastEnd - i + 1));
    }
    return result;
}

SearchResult SearchSmsFrame(QByteArrayView chunk)
{
    SearchResult result;
    const std::string_view text(chunk.data(), std::size_t(chunk.size()));
    const auto n = qsizetype(text.size());

    // Step 1.
    if (text.find("+CMGR: ") == std::string_view::npos)
        return result;
    // Step 2 is the engine's (clear SmsDeleteDone and SmsSenderNumber); it knows by this flag.
    result.smsResponseSeen = true;

    // Step 3: the earliest end of a status marker found from index 6.
    constexpr std::string_view ReadMarker = "\"REC READ\",\"";
    constexpr std::string_view UnreadMarker = "\"REC UNREAD\",\"";
    qsizetype senderStart = -1;
    if (n > 6) {
        const auto readAt = text.find(ReadMarker, 6);
        const auto unreadAt = text.find(UnreadMarker, 6);
        if (readAt != std::string_view::npos)
            senderStart = qsizetype(readAt + ReadMarker.size());
        if (unreadAt != std::string_view::npos) {
            const auto unreadEnd = qsizetype(unreadAt + UnreadMarker.size());
            if (senderStart < 0 || unreadEnd < senderStart)
                senderStart = unreadEnd;
        }
    }
    if (senderStart < 0)
        return result;

    // Step 4: the sender up to the next double quote, verbatim (checked by the SMS link).
    const auto quote = text.find('"', std::size_t(senderStart));
    const qsizetype senderEnd = quote == std::string_view::npos ? n : qsizetype(quote);
    result.smsSender = QString::fromLatin1(chunk.sliced(senderStart, senderEnd - senderStart));
    if (quote == std::string_view::npos)
        return result;
    result.smsHeaderParsed = true;

    // Step 5.
    if (n <= SmsScanStart)
        return result;

    // Steps 6 and 7: every "!" from index 50 on is a start position; the next "!" closes it.
    std::array<char, MaxFrameBytes> decoded;
    char *body = decoded.data() + 1;
    qsizetype bodyLength = 0;
    qsizetype lastStart = -1;
    qsizetype lastEnd = -1;
    const auto *c = reinterpret_cast<const unsigned char *>(chunk.data());
    for (qsizetype i = SmsScanStart; i < n - 1; ++i) {
        if (c[i] != SmsFrameFlag)
            continue;
        const auto close = text.find('!', std::size_t(i + 1));
        if (close == std::string_view::npos)
            return result; // the scan for a closing "!" reached the end of the data
        const auto j = qsizetype(close);
        if (j - i < 17)
            continue;
        const qsizetype count = (j - i - 1) / 2;
        if (count > MaxCandidateBetweenBytes)
            continue;
        for (qsizetype k = 0; k < count; ++k) {
            const int hi = SmsHexDigitValue(c[i + 1 + 2 * k]);
            const int lo = SmsHexDigitValue(c[i + 2 + 2 * k]);
            body[k] = static_cast<char>((hi * 16 + lo) & 0xFF);
        }
        bodyLength = count;
        lastStart = i;
        lastEnd = j;
        const std::uint16_t crc = count >= 2 ? FrameCrc16(QByteArrayView(body, count - 2)) : 0;
        if (crcMatches(body, bodyLength, crc)) {
            result.outcome = SearchOutcome::Found;
            result.frame = framed(body, bodyLength, static_cast<char>(SmsFrameFlag));
            result.logText = QString::fromLatin1(chunk.sliced(i, j - i + 1));
            return result;
        }
    }
    // The start positions ran out. Only a response ending on "!" after a decoded candidate is
    // NoMatch; a last character other than "!" is the failure path.
    if (lastEnd >= 0 && c[n - 1] == SmsFrameFlag) {
        result.outcome = SearchOutcome::NoMatch;
        result.frame = framed(body, bodyLength, static_cast<char>(SmsFrameFlag));
        result.logText = QString::fromLatin1(chunk.sliced(lastStart, lastEnd - lastStart + 1));
    }
    return result;
}

} // namespace rm
