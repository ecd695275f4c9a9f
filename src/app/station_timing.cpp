/*
 * Shortens the station's default intervals by a test divisor. It covers the engine's answer tick
 * and waits, the network's idle tick, and the modem's tick, poll and last-part pause. Each result
 * is floored at 1 ms.
 */
#include "app/station_timing.h"

#include <algorithm>

namespace rm {

namespace {

std::chrono::milliseconds divided(std::chrono::milliseconds interval, int divisor)
{
    // Integer division truncates, so an interval of 500 ms with divisor 1000 gives 0, raised here
    // to 1 ms.
    return std::max(std::chrono::milliseconds{1}, interval / divisor);
}

int divided(int milliseconds, int divisor)
{
    return std::max(1, milliseconds / divisor);
}

} // namespace

StationTiming stationTiming(int divisor)
{
    // A divisor of zero or below counts as 1, which also rules out division by zero. A divisor of
    // 1 returns the defaults untouched.
    divisor = std::max(1, divisor);
    StationTiming timing;
    if (divisor == 1)
        return timing;

    timing.engine.answerTickMs = divided(timing.engine.answerTickMs, divisor);
    timing.engine.deleteReadWaitMs = divided(timing.engine.deleteReadWaitMs, divisor);
    timing.engine.smsPartWaitMs = divided(timing.engine.smsPartWaitMs, divisor);

    timing.network.idleTick = divided(timing.network.idleTick, divisor);

    timing.modem.tick = divided(timing.modem.tick, divisor);
    timing.modem.poll = divided(timing.modem.poll, divisor);
    timing.modem.lastPartPause = divided(timing.modem.lastPartPause, divisor);
    return timing;
}

} // namespace rm
