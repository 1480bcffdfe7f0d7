#include "base/state.h"

#include "platform/clock.h"

__thread double timeNow = 0.0;
__thread double frameMusic = 0.0;
__thread double sceneStart = 0.0;
__thread double sceneSpeed = 1.0;
__thread int32_t fadeLevel = 0;
__thread uint8_t keyHit[256];

static __thread double timeHeld = -1.0;

void tim_Hold(double seconds) { timeHeld = seconds; }

static double counterFrequency = 1.0;
static int64_t startCount = 0;

void tim_Start(void) {
    counterFrequency = (double)clk_Frequency();
    startCount = clk_Counter();
}

double tim_Seconds(void) {
    if (timeHeld >= 0) return timeNow = timeHeld;
    int64_t count = clk_Counter();
    timeNow = (double)(count - startCount) / counterFrequency;
    return timeNow;
}

double tim_SceneTime(void) { return (tim_Seconds() - sceneStart) * sceneSpeed; }
