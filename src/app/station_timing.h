#pragma once
// The intervals of the engine's and the links' timers for one station. The station runs with
// the defaults; end-to-end tests divide the protocol's waits (see CommandLine::testTimerDivisor)
// so that an answer time-out, an idle peer or a silent modem shows within a second.
//
// Divided: the engine's answer tick (Timer1), the pauses of the SMS sending and after the
// delete-read command, the modem link's tick and poll (Timer2) and the pause after the last
// part, the network link's idle tick (Timer3). Tick counts and limits are not divided, so every
// time-out still falls on the same tick.
// Kept: the waits for bytes that are bounds, not protocol timing (the serial line's 100 ms of
// silence that ends a chunk, the bound of the modem's prompt wait, the hold of an incomplete
// modem answer, the settling after the modem's port is reopened): shortening them would only
// cut answers apart.

#include "engine/engine_settings.h"
#include "links/network_link.h"
#include "links/sms_modem_link.h"

namespace rm {

struct StationTiming
{
    EngineSettings engine;
    NetworkLink::Timing network;
    SmsModemLink::Timing modem;
};

// The station's intervals divided by `divisor` (1 gives the defaults; values below 1 count as
// 1). No divided interval becomes shorter than 1 ms.
StationTiming stationTiming(int divisor);

} // namespace rm
