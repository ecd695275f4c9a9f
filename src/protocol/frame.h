#pragma once
// The device protocol frame: layout, CRC, escaping, the SMS text form and its splitting.
//
// Unescaped frame layout (all multi-byte numbers little-endian, low byte first):
//   [0] start flag 0x7E | [1] link type | [2] carried protocol (1) | [3..6] site number
//   [7] device number | [8..9] packet number | [10] interaction flag | [11] command protocol (1)
//   [12] command code | [13] response flag | [14..14+n) objects | [14+n..15+n] CRC | [16+n] end flag
// The end flag is 0x7E on the binary links and '!' for frames read from a short message.
//
// Every function here is pure and never reads or writes outside the bytes it is given.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace rm {

inline constexpr std::uint8_t FrameFlag = 0x7E;
inline constexpr std::uint8_t SmsFrameFlag = 0x21; // '!'
inline constexpr std::uint8_t EscapeLead = 0x5E;
inline constexpr int ObjectsOffset = 14;      // first object; also where a header-only frame's CRC goes
inline constexpr int HeaderBytes = 13;        // offsets 1..13
inline constexpr int MinFrameBytes = 17;      // flags, header and CRC with no object
inline constexpr int MaxFrameBytes = 1024;    // decoded frame, both flags included
inline constexpr int MaxSmsPayloadBytes = 67; // header + objects of one short message
inline constexpr int MaxSmsObjectBytes = 54;  // objects of one later short message part
inline constexpr int MaxObjectsPerFrame = 233;

// The link type byte of a frame is the station's CommStyle.
enum CommStyle : std::uint8_t { CommSerial = 1, CommSms = 2, CommNetwork = 3 };

enum CommandCode : std::uint8_t { CmdReport = 1, CmdQuery = 2, CmdSet = 3 };

// Writes offsets 1..14 of `frame` (growing it to at least 15 bytes): link type, 1, site number,
// device number, packet counter + 1, 0x80 (0x00 for a report answer), 1, command code,
// 0xFF (0x00 for a report answer) and a 0 at offset 14. Offset 0 is left alone. The packet
// number wraps: a counter of 0xFFFF gives packet number 0.
void BuildFrameHeader(std::uint8_t commandCode, std::uint8_t linkType, std::uint32_t siteNumber,
                      std::uint8_t deviceNumber, std::uint16_t packetCounter, QByteArray &frame);

// CRC-16/XMODEM (poly 0x1021, init 0, no reflection, no final xor).
std::uint16_t FrameCrc16(QByteArrayView bytes);
// The same CRC continued over more bytes: FrameCrc16Continue(FrameCrc16(a), b) == FrameCrc16(a + b).
std::uint16_t FrameCrc16Continue(std::uint16_t crc, QByteArrayView bytes);

// A raw frame from header and objects: [0] = 0x7E, header at 1..13, objects from 14, CRC after
// them (low byte first). No end flag: raw.size() == 16 + objects.size(). This is the form the
// escaping and the SMS splitting take.
// Objects beyond MaxFrameBytes - 17 = 1007 bytes give a frame no receiver can take (1024 bytes at
// most); the command builders stay below.
QByteArray BuildRawFrame(std::uint8_t commandCode, std::uint8_t linkType, std::uint32_t siteNumber,
                         std::uint8_t deviceNumber, std::uint16_t packetCounter, QByteArrayView objects);

// Appends one monitoring object: length (3 + content), code low byte, code high byte, content.
// All 16 bits of `code` are written (an answer's error code too). The length byte cannot describe
// more than 252 content bytes: longer content is cut there (no object of the protocol comes near).
void AppendObject(QByteArray &objects, std::uint16_t code, QByteArrayView content);

// Reads raw[1 .. count] (header through CRC high byte) and returns 0x7E, the escaped bytes, 0x7E.
// A count beyond the bytes given is cut to them.
QByteArray EscapeFrame(QByteArrayView raw, qsizetype count);

// Unescapes the bytes strictly between two flags; returns 0x7E + unescaped bytes + 0x7E.
// A 0x5E not followed by 0x5D or 0x7D (or last) is copied unchanged.
QByteArray UnescapeFrame(QByteArrayView between);
// The same without flags or allocation: writes the unescaped bytes to out[0 ..] and returns their
// number (at most between.size(); `out` must have room for between.size() bytes).
qsizetype UnescapeInto(QByteArrayView between, char *out);

// Two upper-case hexadecimal digits, high digit first.
QString ByteToHexPair(std::uint8_t value);

// Decodes `count` bytes from 2*count characters of `text` starting at `textStart` into
// out[outStart ...], growing `out` as needed; returns outStart + count. A character below 'A'
// counts as a decimal digit, any other as its code minus 0x37 (so lower case decodes wrong and
// fails the CRC later); each byte is (high * 16 + low) modulo 256. Returns std::nullopt, leaving
// `out` alone, when `text` holds fewer than 2*count characters from textStart or an argument is
// negative.
std::optional<qsizetype> HexPairsToBytes(QByteArrayView text, qsizetype textStart, QByteArray &out,
                                         qsizetype outStart, qsizetype count);

// The value of one hexadecimal character as the SMS decoding reads it: below 'A' its
// code minus 0x30, anything else its code minus 0x37. Right only for "0"-"9" and "A"-"F".
constexpr int SmsHexDigitValue(unsigned char c)
{
    return c < 'A' ? int(c) - 0x30 : int(c) - 0x37;
}

// Upper-case hexadecimal digits without separators, as the log shows frames.
QString BytesToHex(QByteArrayView bytes);

// The SMS text form of a raw frame: "!" + hex of raw[1 .. count-2] + "!". `count` is the part's
// header and objects plus 4, as the splitting hands it over (no Ctrl-Z: the modem link adds it).
// A count beyond the bytes given is cut to them.
QByteArray SmsTextForm(QByteArrayView raw, qsizetype count);

// One short-message part: a raw frame exactly as BuildRawFrame gives it (0x7E at index 0, header at
// 1..13, objects, CRC; raw.size() == count - 1) and the count the SMS send converts (header +
// objects + 4). `last` marks the final part (the SMS link sets LastSmsPart before handing it over).
struct SmsPart
{
    QByteArray raw;
    qsizetype count = 0;
    bool last = false;
};

// The cutting rule of the SMS link: `raw` holds header and objects at raw[1 .. payloadLength]
// (payloadLength = 13 + n). Returns the parts in order; each is a complete frame with the same
// header, a run of whole objects and its own CRC. With objects of at most 54 bytes every part
// holds at most 67 bytes of header and objects (140 characters of text).
// Malformed input (sms_split.cpp has the details): a payload length beyond the bytes given is cut
// to them, below 13 there are no parts; a length byte 0 or an object running past the payload ends
// the walk at the payload's end (the rest goes in the current part); an object over 54 bytes is
// not cut, its part runs to the end of the frame.
// Decided here: the wait between parts is the SMS link's, as an
// asynchronous state machine: part k+1 is handed to the modem when the modem has confirmed part k
// or after 8 s (8 ticks of 1000 ms) without confirmation, whichever comes first; parts go in order
// and frames arriving meanwhile are handled.
QList<SmsPart> SplitSmsParts(QByteArrayView raw, qsizetype payloadLength);

// The header fields of a decoded frame (flags included).
struct FrameHeader
{
    std::uint8_t linkType = 0;
    std::uint32_t siteNumber = 0;
    std::uint8_t deviceNumber = 0;
    std::uint16_t packetNumber = 0;
    std::uint8_t interactionFlag = 0;
    std::uint8_t commandCode = 0;
    std::uint8_t responseFlag = 0;
};
// std::nullopt when the frame is shorter than MinFrameBytes.
std::optional<FrameHeader> ReadFrameHeader(QByteArrayView decodedFrame);

// One monitoring object of a decoded frame.
struct MonitorObject
{
    qsizetype offset = 0;       // offset of the length byte in the frame
    std::uint8_t length = 0;    // L, counts itself and the code
    std::uint16_t code = 0;     // low 12 bits of the code field
    std::uint8_t errorCode = 0; // top 4 bits of the code's second byte (answers only)
    QByteArrayView content;     // L - 3 bytes: a view into the frame walked, valid while it lives
};

// Walks the objects of a decoded frame from offset 14 up to the CRC (frame end minus 3 bytes).
// The objects' contents point into `decodedFrame`: keep it alive while the walk is used.
// The walk ends at a length byte below 3 or an object that would run past the CRC; it never
// reads outside the frame. `truncated` tells whether the walk stopped early for such a reason
// (also set, with no objects, for a frame shorter than MinFrameBytes).
// Decided here: where the object error texts ("0x", the code as 4 upper-case
// digits, the text of `errorCode`) are shown is decided by the response handler, which logs each
// non-empty one as a line of the log (src/store/handlers/response_handler.cpp).
struct ObjectWalk
{
    QList<MonitorObject> objects;
    bool truncated = false;
};
ObjectWalk WalkObjects(QByteArrayView decodedFrame);

} // namespace rm
