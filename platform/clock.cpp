#include "platform/clock.h"

#include <errno.h>
#include <time.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

static ClockSource clockSource = nullptr;

static int64_t MonotonicNanoseconds(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

int64_t clk_Frequency(void) { return 1000000000; }

int64_t clk_Counter(void) { return clockSource ? clockSource() : MonotonicNanoseconds(); }

void clk_SetSource(ClockSource source) { clockSource = source; }

void clk_SleepUntil(int64_t count) {
    if (clockSource || count <= 0) return;
#if defined(__EMSCRIPTEN__)
    // The page must live on while the program waits: a sleep gives the browser its turn.
    int64_t left = count - MonotonicNanoseconds();
    emscripten_sleep(left > 0 ? (unsigned)((left + 999999) / 1000000) : 0);
    return;
#endif
    // An absolute deadline, so a sleep cut short by a signal resumes toward the same instant.
    struct timespec until;
    until.tv_sec = (time_t)(count / 1000000000);
    until.tv_nsec = (long)(count % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}
