#pragma once
// The parameters a simulated unit answers: the codes of the main-unit and remote-unit templates
// the station ships, with plausible contents of the width the value codec fixes for each code.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <array>
#include <cstdint>

namespace rm::sim {

enum class UnitKind { Main, Remote };

// Remote units on the four optical ports of a main unit, ports 1..4 at indices 0..3.
using OpticalCounts = std::array<std::uint8_t, 4>;

inline constexpr std::uint16_t SiteNumberCode = 0x0101;
inline constexpr std::uint16_t DeviceNumberCode = 0x0102;
inline constexpr std::uint16_t ReportKindCode = 0x0141;
inline constexpr std::uint16_t DeviceIpCode = 0x0151;
inline constexpr std::uint16_t InitRemoteUnitCode = 0x0BA0;
inline constexpr std::uint16_t FirstAlarmCode = 0x0301;
inline constexpr std::uint16_t LastAlarmCode = 0x0326;

// The template's object codes, in template order (alarm-enable codes 0x0201.. not included).
QList<std::uint16_t> templateCodes(UnitKind kind);

// Initial contents for every code a unit of `kind` answers: the template codes, and for each
// alarm 0x03xx its enable 0x02xx (1, enabled). Site number (0x0101, 4 bytes little-endian),
// device number (0x0102) and device IP address (0x0151, dotted-quad order) are the unit's own.
QMap<std::uint16_t, QByteArray> initialValues(UnitKind kind, std::uint32_t siteNumber,
                                              std::uint8_t deviceNumber, std::uint32_t ipv4);

// Content of the answer to a query of 0x0BA0 (initialise remote unit): 8 bytes, the counts of
// ports 3, 4, 1, 2 at content bytes 4, 5, 6, 7 (where the station reads them).
QByteArray initRemoteUnitContent(const OpticalCounts &counts);

} // namespace rm::sim
