/*
 * Maps alarm object codes to Tab_DevInfo column names, and parameter page numbers to ParamClass
 * texts.
 */
#include "store/store_schema.h"

#include <array>

namespace rm {

std::optional<QString> alarmColumnName(std::uint16_t code)
{
    // Built once: asked for every alarm object of every report.
    static const std::array<QString, AlarmColumnCount> names = [] {
        std::array<QString, AlarmColumnCount> built;
        for (int i = 0; i < AlarmColumnCount; ++i)
            built[std::size_t(i)] =
                QStringLiteral("alarm") + QString::number(FirstAlarmCode + i, 16).rightJustified(4, u'0').toUpper();
        return built;
    }();
    if (code < FirstAlarmCode || code > LastAlarmCode)
        return std::nullopt;
    // The code's offset from FirstAlarmCode is its index, so 0x0326 maps to 37, the last of the 38
    // names.
    return names[std::size_t(code - FirstAlarmCode)];
}

std::optional<QLatin1StringView> paramClassOfPage(int page)
{
    switch (page) {
    case 0:
        return DeviceInformationClass;
    case 1:
        return NetworkParameterClass;
    case 2:
        return RealtimeParametersClass;
    case 3:
        return AlarmStatusClass;
    case 4:
        return ThresholdsClass;
    case 5:
        return FrequencyClass;
    default:
        return std::nullopt;
    }
}

} // namespace rm
