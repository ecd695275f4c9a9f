#pragma once
// The `frame` subcommand's work, as pure functions: describe a frame given in hexadecimal, and
// build one from header fields and objects.

#include "sim/frame_forms.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace rm::sim {

struct FrameDescription {
    QString error;          // not empty: the input is not a frame (nothing else is set)
    QString form;           // "wire" (flags, escaped), "raw" (header..CRC, no flags), "sms" ("!" text)
    QByteArray decoded;     // unescaped, with flags
    bool crcOk = false;
    QStringList lines;      // the text to print, one field per line
};

// Accepts the wire form "7E ... 7E" (escaped), the bare header..CRC bytes, or the SMS text
// "!...!"; blanks and colons between hex digits are ignored.
FrameDescription describeFrame(const QString &input);

// Objects of one frame: the 1024-byte frame less flags, header and CRC.
inline constexpr qsizetype MaxObjectBytes = 1024 - 17;

struct BuildRequest {
    FrameFields fields;
    QByteArray objects;     // already laid out (length, code, content)
    bool sms = false;       // print the SMS text form instead of the wire form
};

// "CODE=HEX" (CODE 1-4 hex digits, HEX the content, may be empty) appended to `objects`;
// false when the text is not that.
bool appendObjectSpec(QByteArray &objects, const QString &spec);

// The wire hex (upper case, no blanks), or the SMS text(s), one per line.
QString buildFrameText(const BuildRequest &request);

} // namespace rm::sim
