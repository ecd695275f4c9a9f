#pragma once
// The columns of the received reports list (cxGrid3), left to right: caption, stored column of
// AutoReportLog, width in pixels. The one list every part of the page reads: the model, the
// export and the in-place edits (whose column names come only from here).

#include <QLatin1StringView>
#include <QtGlobal>

#include <array>

namespace rm {

enum class ReportColumn { Option, SiteName, SiteNumber, DeviceNumber, ReportClass, AlarmItem,
                          Status, ReportTime };

inline constexpr int ReportColumnCount = 8;

struct ReportColumnInfo
{
    QLatin1StringView caption;
    QLatin1StringView column; // AutoReportLog column
    int width;
    bool editable; // in place, by a user allowed to change data
};

inline constexpr std::array<ReportColumnInfo, ReportColumnCount> ReportColumns{{
    {QLatin1StringView("Option"), QLatin1StringView("selectFlag"), 40, true},
    {QLatin1StringView("Site Name"), QLatin1StringView("DevName"), 146, true},
    {QLatin1StringView("Site Number"), QLatin1StringView("DevNum"), 97, true},
    {QLatin1StringView("Device Number"), QLatin1StringView("SubDevNum"), 103, true},
    {QLatin1StringView("Report Class"), QLatin1StringView("ReportItem"), 96, true},
    {QLatin1StringView("Alarm Item"), QLatin1StringView("AlarmItem"), 231, true},
    {QLatin1StringView("Status"), QLatin1StringView("AlarmStatus"), 74, true},
    {QLatin1StringView("Report Time"), QLatin1StringView("ReportTime"), 122, false},
}};

inline const ReportColumnInfo &reportColumn(ReportColumn column)
{
    return ReportColumns[static_cast<std::size_t>(column)];
}

// The role that may look but not change anything.
inline constexpr QLatin1StringView ReadOnlyUserRole("Read-only user");

} // namespace rm
