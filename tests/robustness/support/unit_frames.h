#pragma once
// Frames as a unit sends them and the station's automatic answers, built from the frame layout
// here (not from the station's own answer code), so that the tests check the station against an
// independent reading of the protocol.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <utility>

namespace rm::test {

struct Alarm {
    std::uint16_t code = 0;
    std::uint8_t status = 0;
};

// A raw frame ([0] 0x7E, header, objects, CRC low byte first; no end flag) from the bytes at
// offsets 1..: header and objects. The CRC is computed; nothing is checked.
QByteArray rawWithCrc(const QByteArray &headerAndObjects);

// The 13 header bytes (offsets 1..13) of a frame a unit sends: link type 3, protocol 1, site
// (little-endian), device, packet (little-endian), interaction flag 0, protocol 1, command code,
// response flag.
QByteArray unitHeader(std::uint8_t commandCode, std::uint32_t site, std::uint8_t device, std::uint16_t packet,
                      std::uint8_t responseFlag = 0);

// An alarm report: kind object 0x0141 with kind 1, then one 4-byte alarm object per alarm.
QByteArray alarmReportRaw(std::uint32_t site, std::uint8_t device, std::uint16_t packet, const QList<Alarm> &alarms);

// The automatic answer the station must send for an alarm report on the network link: link type
// 3, protocol 1, the report's site, device and packet number, interaction flag 0, protocol 1,
// command code 1, response flag 0, the kind object and the alarm objects echoed, a fresh CRC.
QByteArray expectedAlarmAnswerRaw(std::uint32_t site, std::uint8_t device, std::uint16_t packet,
                                  const QList<Alarm> &alarms);

// Escaped with both flags, as the frame travels on the network.
QByteArray wireOf(const QByteArray &raw);

} // namespace rm::test
