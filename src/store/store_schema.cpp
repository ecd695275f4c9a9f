#include "store/store_schema.h"

namespace rm {

std::optional<QString> alarmColumnName(std::uint16_t code)
{
    if (code < FirstAlarmCode || code > LastAlarmCode)
        return std::nullopt;
    return QStringLiteral("alarm") + QString::number(code, 16).rightJustified(4, u'0').toUpper();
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
