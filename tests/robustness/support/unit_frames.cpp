/*
 * Builds unit frames byte by byte. unitHeader writes the 13 header bytes, alarmObjects writes the
 * report's objects, and rawWithCrc puts the start flag in front and the CRC of header and objects
 * after them. alarmReportRaw and expectedAlarmAnswerRaw join the same objects to a header holding
 * command code 1 and response flag 0, so for the same arguments both give identical bytes. wireOf
 * turns a raw frame into the escaped form sent on the network.
 */
#include "unit_frames.h"

#include "protocol/frame.h"

namespace rm::test {

namespace {

// Writes the `width` lowest bytes, lowest first: 0x12345678 with width 2 gives 78 56.
void appendLittleEndian(QByteArray &bytes, std::uint32_t value, int width)
{
    for (int k = 0; k < width; ++k)
        bytes.append(static_cast<char>((value >> (8 * k)) & 0xFF));
}

QByteArray alarmObjects(const QList<Alarm> &alarms)
{
    // The explicit length copies the four kind-object bytes exactly as written.
    QByteArray objects("\x04\x41\x01\x01", 4);
    for (const Alarm &alarm : alarms) {
        // One object per alarm: a leading byte 4, the code low byte first, then the status. Code
        // 0x0102 with status 1 gives 04 02 01 01.
        objects.append('\x04');
        appendLittleEndian(objects, alarm.code, 2);
        objects.append(static_cast<char>(alarm.status));
    }
    return objects;
}

} // namespace

QByteArray rawWithCrc(const QByteArray &headerAndObjects)
{
    // The start flag sits at offset 0 and is not part of the CRC input.
    QByteArray raw(1, char(FrameFlag));
    raw += headerAndObjects;
    // The CRC covers header and objects only and is stored low byte first.
    appendLittleEndian(raw, FrameCrc16(headerAndObjects), 2);
    return raw;
}

QByteArray unitHeader(std::uint8_t commandCode, std::uint32_t site, std::uint8_t device, std::uint16_t packet,
                      std::uint8_t responseFlag)
{
    QByteArray header;
    header.append('\x03');
    header.append('\x01');
    // The site in 4 bytes, low byte first: 0x00001A2B gives 2B 1A 00 00.
    appendLittleEndian(header, site, 4);
    header.append(static_cast<char>(device));
    appendLittleEndian(header, packet, 2);
    header.append('\x00');
    header.append('\x01');
    header.append(static_cast<char>(commandCode));
    header.append(static_cast<char>(responseFlag));
    return header;
}

QByteArray alarmReportRaw(std::uint32_t site, std::uint8_t device, std::uint16_t packet, const QList<Alarm> &alarms)
{
    // Command code 1 with the default response flag 0.
    return rawWithCrc(unitHeader(1, site, device, packet) + alarmObjects(alarms));
}

QByteArray expectedAlarmAnswerRaw(std::uint32_t site, std::uint8_t device, std::uint16_t packet,
                                  const QList<Alarm> &alarms)
{
    QByteArray body;
    body.append('\x03');                    // the active link: network
    body.append('\x01');
    appendLittleEndian(body, site, 4);
    body.append(static_cast<char>(device));
    appendLittleEndian(body, packet, 2);    // the report's own packet number
    body.append('\x00');
    body.append('\x01');
    body.append('\x01');                    // command code: report
    body.append('\x00');                    // response flag: success
    body += alarmObjects(alarms);
    return rawWithCrc(body);
}

QByteArray wireOf(const QByteArray &raw)
{
    return EscapeFrame(raw, raw.size() - 1);
}

} // namespace rm::test
