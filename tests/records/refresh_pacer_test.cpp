// How soon the report list may be read again after reports arrived.

#include "records/refresh_pacer.h"

#include <gtest/gtest.h>

namespace rm {
namespace {

// A read from 1000 to 1010 gives a delay of 324 at 1010, so the next read may start at 1334, 334
// after the last start. A read from 1000 to 1200 waits 4 × 200 = 800 after its end; at 1700, 300
// of those remain.
TEST(RefreshPacerTest, atMostThreeASecondAndNeverSoonerThanFourTimesTheLastRead)
{
    struct Case
    {
        const char *name;
        qint64 start, end, now, expectedDelay;
    };
    const Case cases[] = {
        {"quick read: a third of a second after its start", 1000, 1010, 1010, 324},
        {"quick read, later: at once", 1000, 1010, 1400, 0},
        {"slow read: four times its length after its end", 1000, 1200, 1200, 800},
        {"slow read, partly waited", 1000, 1200, 1700, 300},
    };
    for (const Case &c : cases) {
        RefreshPacer pacer;
        // A new pacer has no read behind it, so there is nothing to wait for.
        EXPECT_EQ(pacer.delayFrom(c.start), 0) << c.name;
        pacer.started(c.start);
        EXPECT_TRUE(pacer.isRunning());
        pacer.finished(c.end);
        EXPECT_FALSE(pacer.isRunning());
        EXPECT_EQ(pacer.delayFrom(c.now), c.expectedDelay) << c.name;
    }
}

} // namespace
} // namespace rm
