#pragma once
// Frames as the field side writes and reads them.
//
// A "raw" frame here is the form the protocol library builds: [0] = 0x7E, header at 1..13,
// objects from 14, CRC low byte first after them, no end flag. A "decoded" frame is what the
// receiving side hands on: flags at both ends (0x7E, or '!' for a frame read from a short
// message). All multi-byte header fields are little-endian.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>

namespace rm::sim {

// Every header field a frame carries, including the ones the station's builder fixes, so that a
// unit can write its own reports and answers (interaction flag 0x80 / response flag 0xFF for a
// request, 0x00 / result for an answer).
struct FrameFields {
    std::uint8_t linkType = 3;
    std::uint8_t carriedProtocol = 1;
    std::uint32_t siteNumber = 0;
    std::uint8_t deviceNumber = 0;
    std::uint16_t packetNumber = 1;
    std::uint8_t interactionFlag = 0x80;
    std::uint8_t commandProtocol = 1;
    std::uint8_t commandCode = 2;
    std::uint8_t responseFlag = 0xFF;
};

// The header fields of a decoded or raw frame (bytes 1..13); the caller checks the size (>= 14).
FrameFields fieldsOfFrame(QByteArrayView frame);

// Raw frame from fields and object list; with `corruptCrc` the stored CRC is deliberately wrong
// (both bytes inverted), for a unit that misbehaves on request.
QByteArray composeRawFrame(const FrameFields &fields, QByteArrayView objects, bool corruptCrc = false);

// The binary wire form of a raw frame: flags and escapes (0x5E -> 5E 5D, 0x7E -> 5E 7D).
QByteArray binaryWireForm(QByteArrayView raw);

// The short-message texts of a raw frame: cut into parts as the SMS link cuts frames (each part a
// complete frame with its own CRC), each "!" + upper-case hex + "!". With `corruptCrc` each part's
// CRC is inverted.
QList<QByteArray> smsTextForms(QByteArrayView raw, bool corruptCrc = false);

// The object list of a decoded frame: bytes 14 .. size-4 (empty when the frame is too short).
QByteArray objectListOf(QByteArrayView decoded);

// Whether the CRC stored in a decoded frame matches its header and objects.
bool decodedCrcMatches(QByteArrayView decoded);

// A frame in a short message's text: the first "!"-framed run of at least 16 hex characters whose
// CRC matches; if none matches, the last candidate with `crcOk` false. `found` is false when the
// text holds no candidate at all. The decoded frame has '!' at both ends.
struct TextFrame {
    bool found = false;
    bool crcOk = false;
    QByteArray decoded;
};
TextFrame findTextFrame(QByteArrayView text);

// "CODE:HEX,CODE:HEX" for an object list, error codes as "CODE:HEX/eN"; "-" when empty.
QString describeObjects(QByteArrayView objects);

// Upper-case hex of a site (8 digits), device (2 digits), object code (4 digits).
QString siteText(std::uint32_t site);
QString deviceText(std::uint8_t device);
QString codeText(std::uint16_t code);

} // namespace rm::sim
