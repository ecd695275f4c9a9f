#pragma once
// The parameter value codec: parameter texts (the SetValue of a Tab_DevParam row) to the content
// bytes of a monitoring object, and object contents back to display text.
//
// Object layout (see frame.h): [0] length L = 3 + content width, [1..2] code low byte first,
// [3..L) content. All multi-byte values are little-endian. Numbers in texts use the dot as the
// decimal separator. Every function is pure: the only mutable list (CB_Frequency) is passed in.
//
// Failures: conversion and encoding errors raise CodecError (codec_error.h) with the text to
// show; the range check returns a result instead (RangeCheck), which the command builder turns
// into its message.

#include "protocol/channel_list.h"
#include "protocol/codec_error.h"
#include "protocol/enumerations.h"
#include "protocol/hex_text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace rm {

// ---- widths ---------------------------------------------------------------------------------

// The content width the decoding table fixes for an object code (bytes after the 3-byte object
// head); std::nullopt for a code the table does not list (such an object is walked by its own
// length byte). 0x0BA0 (initialise remote unit) gives 0: it is queried without content and its
// answer ends the walk.
std::optional<int> DecodedContentWidth(std::uint16_t code);

// The width EncodeValue gives for a ParamDataType (matched exactly, lower case): bit/uint1/sint1 1,
// uint2/sint2 2, uint3 3, uint4/sint4/ipaddress/float 4, macaddress 6, str20 20. Any other text,
// "0" and "" included, gives 0: the object is sent without content (length 3).
int DataTypeWidth(const QString &dataType);

// The content width of an object in a query: DataTypeWidth, except 0x0A10 which is always 4.
int QueryContentWidth(std::uint16_t code, const QString &dataType);

// ---- encoding -------------------------------------------------------------------------------

// Outcome of the range check: either in range with the (possibly scaled) value text to encode,
// or out of range (nothing may be sent).
struct RangeCheck {
    bool inRange = false;
    QString value;   // the value to encode; empty when out of range
};

// Checks `value` against Min and Max and scales it:
// - Max empty: no check;
// - else Min empty: value (decimal fraction) <= Max (integer);
// - else Scale contains "Scale 10" (so also "Scale 100"): Min <= value <= Max, all fractions;
// - else Min <= value <= Max, value a fraction, Min and Max integers.
// In range, "Scale 100" gives round(value * 100), else "Scale 10" round(value * 10), as decimal
// text; halves round to the even neighbour. Otherwise the value is returned unchanged.
// A text that is not the number a check needs raises CodecError (Conversion).
RangeCheck CheckAndScaleValue(const QString &value, const QString &scale, const QString &min,
                              const QString &max);

enum class EncodeMode {
    Encode,     // write the content
    WidthOnly,  // write nothing; give the width (content is `width` zero bytes)
};

struct EncodedValue {
    QByteArray content;   // exactly `width` bytes
    int width = 0;        // 0..20, DataTypeWidth(dataType)
};

// Encodes `value` as the content of object `code` per its ParamDataType; unit "Hex" (exactly)
// reads the value as hexadecimal, a unit containing a capital "W" makes uint2/sint2 a watt value
// sent as dBm tenths. Raises CodecError: "Set values beyond range" (0x0440/0x0441 above 31),
// "IP Address Error!", "MAC Address Error!", conversion errors, and the power error of
// WattToDbmTenths. Width-only mode never raises.
EncodedValue EncodeValue(std::uint16_t code, const QString &value, const QString &dataType,
                         const QString &unit, EncodeMode mode = EncodeMode::Encode);

// round(log10(n * 1000) * 100): watts to dBm times 10 (1 gives 300, 20 gives 430). 0 W has no
// dBm value: raises CodecError (Power) rather than send a made-up number.
int WattToDbmTenths(std::uint16_t watts);

// ---- decoding -------------------------------------------------------------------------------

enum class DecodeStatus {
    Decoded,     // `text` holds the display text, the walk advances by `span`
    RunsPast,    // the object's content (or head) runs past the bytes given: nothing was read
                 // beyond them, `text` is empty, the walk must stop
    BadLength,   // an unlisted code whose length byte is below 3: the walk must stop
    EndsWalk,    // 0x0BA0: not decoded, the answer's object walk ends here
};

struct DecodedObject {
    DecodeStatus status = DecodeStatus::RunsPast;
    QString text;
    int span = 0;   // bytes the object occupies in the walk: 3 + table width, or the length byte
};

// Decodes one object. `code` is the object code with the error bits masked off (code & 0x0FFF);
// `object` starts at the object's length byte and may run on to the end of the object list (only
// the bytes needed are read, never more than object.size()). Lists are looked up with
// `frequencyChannels` as CB_Frequency; the two-argument form uses the list at start.
DecodedObject DecodeObjectText(std::uint16_t code, QByteArrayView object,
                               const QStringList &frequencyChannels);
DecodedObject DecodeObjectText(std::uint16_t code, QByteArrayView object);

// ---- simulator helper -----------------------------------------------------------------------

// Plausible content of DecodedContentWidth(code) bytes (empty for unlisted codes): temperature
// 0x0501 35, downlink output power 0x0505 33, VSWR 0x0506 12 (1.2), alarm status 0, lists their
// first item, addresses 0.0.0.0, texts empty; everything else zero.
QByteArray SampleContent(std::uint16_t code);

} // namespace rm
