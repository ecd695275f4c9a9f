#pragma once
// Names and fixed texts of the station's database (data/schema.sql holds the tables).

#include <QLatin1StringView>
#include <QString>

#include <cstdint>
#include <optional>

namespace rm {

// PRAGMA user_version of the database this code reads and writes; raised with every change of
// tables or columns. PRAGMA application_id tells our database from any other SQLite file.
inline constexpr int SchemaVersion = 1;
inline constexpr std::uint32_t DatabaseApplicationId = 0x524D4F4E; // 'RMON'

// The alarm columns alarm0301 .. alarm0326 of Tab_DevInfo, at these 0-based positions of
// "select * from Tab_DevInfo".
inline constexpr int FirstAlarmColumn = 14;
inline constexpr int AlarmColumnCount = 38;
inline constexpr std::uint16_t FirstAlarmCode = 0x0301;
inline constexpr std::uint16_t LastAlarmCode = FirstAlarmCode + AlarmColumnCount - 1; // 0x0326

// "alarm" + 4 upper-case hex digits for the alarm codes that have a column; std::nullopt for any
// other code (0x0327 .. 0x03FF included: no column exists for them).
std::optional<QString> alarmColumnName(std::uint16_t code);

// Status texts, stored and compared exactly.
inline constexpr QLatin1StringView AlarmText("Alarm");
inline constexpr QLatin1StringView NormalText("Normal");
inline constexpr QLatin1StringView ConnectedText("Connected");
inline constexpr QLatin1StringView DisconnectedText("Disconnected");
inline constexpr QLatin1StringView SuccessfullyText("Successfully");

// ParamClass values; pages 0 to 5 of the parameter grids show the first six.
inline constexpr QLatin1StringView DeviceInformationClass("Device Information");
inline constexpr QLatin1StringView NetworkParameterClass("network Parameter");
inline constexpr QLatin1StringView RealtimeParametersClass("Realtime Parameters");
inline constexpr QLatin1StringView AlarmStatusClass("Alarm Status");
inline constexpr QLatin1StringView ThresholdsClass("Thresholds");
inline constexpr QLatin1StringView FrequencyClass("Frequency");
inline constexpr QLatin1StringView OtherClass("Other");

// The class shown on parameter page 0..5; std::nullopt for any other page.
std::optional<QLatin1StringView> paramClassOfPage(int page);

} // namespace rm
