// When a display may show its next frame. With vsync the present itself waits for the
// display's refresh; where it does not (a virtual X server, a software renderer, a hidden
// window), frames are paced by a sleep to the refresh rate instead. Unpaced draws at once.
#pragma once
#include <cstdint>

enum PaceMode { PACE_NONE, PACE_VSYNC, PACE_SLEEP };

class FramePacer {
public:
    // period: one refresh in clock counts.
    void Begin(PaceMode mode, int64_t period);
    // Called when a present has returned at `now`; returns the count to sleep until before
    // the next frame is drawn, or 0 for no sleep.
    int64_t AfterPresent(int64_t now);
    PaceMode Mode() const { return mode; }

    // Presents checked at a time; when they come back faster than half a refresh on average,
    // the vsync did not wait and the pacer sleeps instead.
    enum { CHECK_FRAMES = 30 };

private:
    PaceMode mode = PACE_NONE;
    int64_t period = 0;
    int64_t last = -1;      // the previous present's return, in PACE_VSYNC
    int64_t checked = 0;    // intervals counted and their sum, in PACE_VSYNC
    int64_t checkedSum = 0;
    int64_t deadline = -1;  // the next frame's time, in PACE_SLEEP; -1 before the first
};
