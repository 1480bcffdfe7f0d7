#include "video/frame_pacer.h"

void FramePacer::Begin(PaceMode newMode, int64_t newPeriod) {
    mode = newMode;
    period = newPeriod > 0 ? newPeriod : 1;
    last = -1;
    checked = checkedSum = 0;
    deadline = -1;
}

int64_t FramePacer::AfterPresent(int64_t now) {
    if (mode == PACE_VSYNC) {
        if (last >= 0) {
            // A long gap (a wait with nothing shown) says nothing about the vsync.
            int64_t interval = now - last;
            if (interval < 4 * period) {
                checkedSum += interval;
                if (++checked == CHECK_FRAMES) {
                    if (2 * checkedSum < CHECK_FRAMES * period) mode = PACE_SLEEP;
                    checked = checkedSum = 0;
                }
            }
        }
        last = now;
        if (mode != PACE_SLEEP) return 0;
        deadline = now;
    }
    if (mode != PACE_SLEEP) return 0;
    if (deadline < 0) deadline = now;  // the first frame starts the cadence
    // The next frame is due one period after the previous one's due time; a frame that came
    // late is followed at once and starts a new cadence, instead of hurrying to catch up.
    deadline += period;
    if (deadline <= now) {
        deadline = now;
        return 0;
    }
    return deadline;
}
