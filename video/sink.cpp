#include "video/sink.h"

#include "platform/clock.h"

// Short slices, so a repaint or the close button is answered within 10 ms.
void gfx_SleepSlice(double seconds) {
    const double slice = seconds < 0.01 ? seconds : 0.01;
    clk_SleepUntil(clk_Counter() + (int64_t)(slice * (double)clk_Frequency()));
}

void GfxSink::Wait(double seconds) {
    Idle();
    gfx_SleepSlice(seconds);
}
