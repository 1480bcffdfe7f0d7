#include "support/fakes.h"

#include "base/state.h"
#include "platform/clock.h"

#include <atomic>

// Atomic: the live tool's builder thread reads the clock too.
static std::atomic<int64_t> fakeCount{0};
static int64_t fakeStep = 0;

static int64_t FakeCounter(void) { return fakeCount.fetch_add(fakeStep); }

FakeClock::FakeClock(double stepSeconds) {
    fakeCount = 1000000000;  // the program's clock starts wherever the counter is
    fakeStep = (int64_t)(stepSeconds * 1e9);
    clk_SetSource(FakeCounter);
    tim_Start();
}

FakeClock::~FakeClock() { clk_SetSource(nullptr); }

double FakeClock::Now() const { return (double)fakeCount / 1e9; }

void FakeClock::Advance(double seconds) { fakeCount += (int64_t)(seconds * 1e9); }

ShowSink::ShowSink() { gfx_SetSink(this); }

ShowSink::~ShowSink() {
    gfx_Exit();
    gfx_SetSink(nullptr);
}

void ShowSink::WritePalette(const uint8_t *rgb768) {
    pendingWrite = true;
    lastPaletteValue = rgb768[paletteEntry * 3];
}

void ShowSink::Copy(const IndexedImage *image, int, int, int, int height) {
    ShownFrame f;
    f.paletteWritten = pendingWrite;
    f.paletteFirst = lastPaletteValue;
    f.time = clock ? clock->Now() : 0.0;
    for (int y = 0; y < height && y < image->height; y++)
        f.column.push_back(image->pixels[(size_t)y * image->width + column]);
    frames.push_back(f);
    pendingWrite = false;
}

int ShowSink::ReadKey() {
    if (keys && queuedFor != frames.size()) {
        queuedFor = frames.size();
        int k = keys(frames.size());
        if (k) queue.push_back(k);
    }
    if (queue.empty()) return 0;
    int k = queue.front();
    queue.pop_front();
    return k;
}
