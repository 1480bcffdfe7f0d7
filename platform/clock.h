// Monotonic clock: a counter and its frequency, as a high-resolution performance counter gives
// them. A source can be substituted so that the whole program can run on a virtual clock.
#pragma once
#include <cstdint>

typedef int64_t (*ClockSource)(void);

int64_t clk_Frequency(void);   // counts per second
int64_t clk_Counter(void);     // current count
void clk_SetSource(ClockSource source);  // nullptr restores the monotonic clock
