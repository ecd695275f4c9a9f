/*
 * Tests stationTiming(divisor). Protocol intervals are divided by the divisor. Tick-count limits
 * and bounds on waits for bytes keep their default values. No interval falls below one
 * millisecond.
 */
#include "app/station_timing.h"

#include <gtest/gtest.h>

namespace rm {
namespace {

using std::chrono::milliseconds;

TEST(StationTiming, oneKeepsTheStationsIntervals)
{
    const StationTiming timing = stationTiming(1);
    EXPECT_EQ(timing.engine.answerTickMs, 1000);
    EXPECT_EQ(timing.network.idleTick, milliseconds(3000));
    EXPECT_EQ(timing.network.idleTickLimit, 30);
    EXPECT_EQ(timing.modem.tick, milliseconds(1000));
    EXPECT_EQ(timing.modem.poll, milliseconds(3000));
    // A divisor of 0 behaves like 1 instead of dividing by zero.
    EXPECT_EQ(stationTiming(0).engine.answerTickMs, 1000);
}

TEST(StationTiming, dividesTheProtocolWaitsButNotTheTickCountsOrTheByteBounds)
{
    const StationTiming defaults;
    // With 20, a 1000 ms tick becomes 50 ms and a 3000 ms interval becomes 150 ms. Each limit
    // counted in ticks keeps its count, so it expires after a twentieth of the time.
    const StationTiming timing = stationTiming(20);

    EXPECT_EQ(timing.engine.answerTickMs, 50);
    EXPECT_EQ(timing.engine.deleteReadWaitMs, 50);
    EXPECT_EQ(timing.engine.smsPartWaitMs, 50);
    EXPECT_EQ(timing.network.idleTick, milliseconds(150));
    EXPECT_EQ(timing.modem.tick, milliseconds(50));
    EXPECT_EQ(timing.modem.poll, milliseconds(150));
    EXPECT_EQ(timing.modem.lastPartPause, milliseconds(300));

    // The time-outs still fall on the same tick.
    EXPECT_EQ(timing.engine.serialAnswerLimit, defaults.engine.serialAnswerLimit);
    EXPECT_EQ(timing.engine.networkAnswerLimit, defaults.engine.networkAnswerLimit);
    EXPECT_EQ(timing.engine.smsPartWaitTries, defaults.engine.smsPartWaitTries);
    EXPECT_EQ(timing.network.idleTickLimit, defaults.network.idleTickLimit);
    EXPECT_EQ(timing.modem.initWaitLimit, defaults.modem.initWaitLimit);
    EXPECT_EQ(timing.modem.smsReplyLimit, defaults.modem.smsReplyLimit);

    // Bounds of waits for bytes are not protocol timing.
    EXPECT_EQ(timing.modem.promptWait, defaults.modem.promptWait);
    EXPECT_EQ(timing.modem.answerHold, defaults.modem.answerHold);
    EXPECT_EQ(timing.modem.reopenSettle, defaults.modem.reopenSettle);
}

TEST(StationTiming, noIntervalDropsBelowOneMillisecond)
{
    // With 1000, the 1000 ms answer tick comes to exactly 1 ms. The other intervals are only
    // required to stay at or above 1 ms.
    const StationTiming timing = stationTiming(1000);
    EXPECT_EQ(timing.engine.answerTickMs, 1);
    EXPECT_GE(timing.network.idleTick, milliseconds(1));
    EXPECT_GE(timing.modem.tick, milliseconds(1));
}

} // namespace
} // namespace rm
