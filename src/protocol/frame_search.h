#pragma once
// Finding a frame in one received chunk: binary frames (serial and network links) and the SMS
// text form inside a modem's read-message response.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace rm {

enum class SearchOutcome {
    Found,   // a candidate with a matching CRC; `frame` holds it
    NoMatch, // the chunk ended on a flag after at least one decoded candidate, none matched
    Failure, // no usable candidate at all (no log line is written for this)
};

// Candidates the searches look at: a binary candidate is the bytes from the
// start flag to a later flag, at least MinCandidateBytes long and holding at most
// MaxCandidateBetweenBytes between its flags (so that the decoded frame fits 1024 bytes).
inline constexpr int MinCandidateBytes = 17;
inline constexpr int MaxCandidateBetweenBytes = 1022;
// An SMS response shorter than this never yields a frame; its "!" scan starts at this index.
inline constexpr int SmsScanStart = 50;

struct SearchResult
{
    SearchOutcome outcome = SearchOutcome::Failure;
    // Found and NoMatch: the last candidate as received, hex digits (binary) or the characters
    // (SMS), and the last decoded candidate, flags included (0x7E or '!' at both ends); a Found
    // frame is at least MinFrameBytes long. Failure: both empty (nothing is logged for it).
    QString logText;
    QByteArray frame;
    // SMS only. smsResponseSeen: the chunk contains "+CMGR: " (step 1 passed; the engine then
    // clears SmsDeleteDone and SmsSenderNumber and takes smsSender). smsHeaderParsed: the status
    // marker and the closing quote of the sender were found. smsSender: the sender's number as
    // the modem wrote it, verbatim and unchecked (outside input: the SMS link checks it before it
    // reaches the modem); when the closing quote is missing, the characters up to the chunk's end.
    bool smsResponseSeen = false;
    bool smsHeaderParsed = false;
    QString smsSender;
};

// Link types 1 and 3. Only the first start flag of the chunk is used. Any chunk length is safe.
SearchResult SearchBinaryFrame(QByteArrayView chunk);

// Link type 2: a modem's "+CMGR: ..." response holding "!"-framed hexadecimal text. Any chunk
// length is safe.
SearchResult SearchSmsFrame(QByteArrayView chunk);

} // namespace rm
