/*
 * Measures the gaps between shown frames: sta_Begin sets the clock marks, sta_Frame counts a frame
 * and keeps the longest gap, and sta_Report turns the counts into seconds and stops the counting.
 */
#include "video/stats.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"

static bool counting = false;
static int64_t frames = 0, startCount = 0, lastCount = 0, slowest = 0;

void sta_Begin(void) {
    const char *setting = getenv("BRUMTOLIN_STATS");
    counting = setting && strcmp(setting, "1") == 0;
    frames = slowest = 0;
    // Both marks start equal, so the first gap runs from here to the first shown frame.
    startCount = lastCount = clk_Counter();
}

void sta_Frame(void) {
    if (!counting) return;
    int64_t now = clk_Counter();
    if (now - lastCount > slowest) slowest = now - lastCount;
    lastCount = now;
    frames++;
}

int sta_Counting(void) { return counting ? 1 : 0; }

void sta_Report(void) {
    if (!counting) return;
    counting = false;
    double frequency = (double)clk_Frequency();
    double seconds = (double)(clk_Counter() - startCount) / frequency;
    fprintf(stderr, "frames %lld in %.2f s: %.1f fps, slowest %.1f ms\n", (long long)frames, seconds,
            seconds > 0 ? (double)frames / seconds : 0.0, 1000.0 * (double)slowest / frequency);
}
