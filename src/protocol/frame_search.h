#pragma once
// Finding a frame in one received chunk: binary frames (serial and network links) and the SMS
// text form inside a modem's read-message response.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace rm {

enum class SearchOutcome {
    Found,          // a candidate with a matching CRC; `frame` holds it
    NoMatch,        // the chunk ended on a flag after at least one decoded candidate, none matched
    Failure,        // no usable candidate at all (no log line is written for this)
};

struct SearchResult {
    SearchOutcome outcome = SearchOutcome::Failure;
    QString logText;        // the last candidate as received: hex digits (binary) or the characters (SMS)
    QByteArray frame;       // the last decoded candidate, flags included (0x7E or '!' at both ends)
    // SMS only: whether the "+CMGR: " header with its status marker was parsed, and the sender.
    bool smsHeaderParsed = false;
    QString smsSender;
};

// Link types 1 and 3. Only the first start flag of the chunk is used.
SearchResult SearchBinaryFrame(QByteArrayView chunk);

// Link type 2: a modem's "+CMGR: ..." response holding "!"-framed hexadecimal text.
SearchResult SearchSmsFrame(QByteArrayView chunk);

} // namespace rm
