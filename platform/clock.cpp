#include "platform/clock.h"

#include <time.h>

static ClockSource clockSource = nullptr;

static int64_t MonotonicNanoseconds(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

int64_t clk_Frequency(void) { return 1000000000; }

int64_t clk_Counter(void) { return clockSource ? clockSource() : MonotonicNanoseconds(); }

void clk_SetSource(ClockSource source) { clockSource = source; }
