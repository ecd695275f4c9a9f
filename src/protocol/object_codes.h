#pragma once
// The monitoring objects the station handles by their code (every other object it takes from the
// parameter tables as data). The one place these codes are named.

#include <cstdint>

namespace rm {

inline constexpr std::uint16_t SiteNumberCode = 0x0101;
inline constexpr std::uint16_t DeviceIpPortCode = 0x0139;
// The kind of a report (alarm, start-up ...), the first object of every report.
inline constexpr std::uint16_t ReportKindCode = 0x0141;
inline constexpr std::uint16_t DeviceIpAddressCode = 0x0151;

// Centre frequency of the channel list: the uplink and the downlink one.
inline constexpr std::uint16_t FrequencyCode = 0x0A10;
inline constexpr std::uint16_t DownlinkFrequencyCode = 0x0A11;

// The objects of the command panels ("Other"): authentication switch, channel switches, and the
// four frequency boxes 0x0A18..0x0A1B (uplink start, downlink start, work bandwidth, channel
// bandwidth, in that order).
inline constexpr std::uint16_t AuthenticationCode = 0x0A02;
inline constexpr std::uint16_t UplinkSwitchCode = 0x0A16;
inline constexpr std::uint16_t DownlinkSwitchCode = 0x0A17;
inline constexpr std::uint16_t FirstFrequencyBoxCode = 0x0A18;
inline constexpr std::uint16_t LastFrequencyBoxCode = 0x0A1B;

// The remote unit initialisation command's object.
inline constexpr std::uint16_t RemoteInitCode = 0x0BA0;

} // namespace rm
