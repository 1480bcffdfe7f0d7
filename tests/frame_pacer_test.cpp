// Frame pacing on a timeline of present returns: sleeping to the refresh period, following a
// late frame at once, and falling back from a vsync that does not wait.
#include <gtest/gtest.h>

#include "video/frame_pacer.h"

namespace {

const int64_t PERIOD = 16666667;  // 60 Hz in nanoseconds

TEST(FramePacer, SleepKeepsTheCadenceAndNeverHurries) {
    FramePacer pacer;
    pacer.Begin(PACE_SLEEP, PERIOD);
    // Each row: the moment a present returned, and the deadline the pacer answers (0: none).
    struct Step { int64_t now, until; } steps[] = {
        {1000, 1000 + PERIOD},                      // the first frame starts the cadence
        {1000 + PERIOD + 2000000, 1000 + 2 * PERIOD},  // drawing took 2 ms: sleep to the next slot
        {1000 + 2 * PERIOD + 100, 1000 + 3 * PERIOD},
        {1000 + 4 * PERIOD + 5, 0},                 // a late frame: go on at once
        {1000 + 4 * PERIOD + 3000000, 1000 + 5 * PERIOD + 5},  // the new cadence counts from it
    };
    for (const Step &s : steps) EXPECT_EQ(pacer.AfterPresent(s.now), s.until) << s.now;
}

TEST(FramePacer, VsyncThatDoesNotWaitFallsBackToSleep) {
    struct Case { int64_t interval; PaceMode after; } cases[] = {
        {PERIOD, PACE_VSYNC},          // presents wait for the refresh
        {PERIOD * 2, PACE_VSYNC},      // slow frames are not a broken vsync
        {PERIOD / 3, PACE_SLEEP},      // presents come back at once
        {PERIOD * 10, PACE_VSYNC},     // long gaps (waits with nothing shown) do not count
    };
    for (const Case &c : cases) {
        FramePacer pacer;
        pacer.Begin(PACE_VSYNC, PERIOD);
        int64_t now = 0, until = 0;
        for (int i = 0; i <= FramePacer::CHECK_FRAMES; i++, now += c.interval) until = pacer.AfterPresent(now);
        EXPECT_EQ(pacer.Mode(), c.after) << c.interval;
        EXPECT_EQ(until != 0, c.after == PACE_SLEEP) << c.interval;  // sleeping starts at once
    }
    FramePacer unpaced;
    unpaced.Begin(PACE_NONE, PERIOD);
    for (int i = 0; i < 100; i++) EXPECT_EQ(unpaced.AfterPresent(i), 0);
    EXPECT_EQ(unpaced.Mode(), PACE_NONE);
}

}  // namespace
