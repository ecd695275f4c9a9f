#pragma once
// Small helpers shared by the answer and report handling.

#include "store/handlers/handler_effects.h"
#include "store/store_keys.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace rm::handler_support {

// Whether the frame's site is the site shown in the window: the site number texts compare
// without regard to letter case, as every lookup of the station does.
inline bool isCurrentSite(const UnitKey &unit, const HandlerContext &context)
{
    return unit.devNum.compare(context.currentSiteNumber.trimmed(), Qt::CaseInsensitive) == 0;
}

inline std::uint8_t byteAt(QByteArrayView bytes, qsizetype index)
{
    return static_cast<std::uint8_t>(bytes[index]);
}

inline std::uint16_t le16(QByteArrayView bytes, qsizetype index)
{
    return static_cast<std::uint16_t>(byteAt(bytes, index) | byteAt(bytes, index + 1) << 8);
}

inline bool isAlarmStatusCode(std::uint16_t code) { return code >= 0x0301 && code <= 0x03FF; }
inline bool isAlarmEnableCode(std::uint16_t code) { return code >= 0x0201 && code <= 0x02FF; }

} // namespace rm::handler_support
