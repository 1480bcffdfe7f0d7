// Monotonic clock: a counter and its frequency, as a high-resolution performance counter gives
// them. A source can be substituted so that the whole program can run on a virtual clock.
#pragma once
#include <cstdint>

typedef int64_t (*ClockSource)(void);

int64_t clk_Frequency(void);   // counts per second
int64_t clk_Counter(void);     // current count
void clk_SetSource(ClockSource source);  // nullptr restores the monotonic clock

// Sleeps until the counter reaches count (at once when it has). On a substituted clock it
// returns at once: virtual time moves only when it is read, so callers loop on their readings.
void clk_SleepUntil(int64_t count);
