// Stand-ins for the clock, the display and the music, so the demo's timing logic runs in
// tests without a window or a sound device.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/audio.h"
#include "video/screen.h"

// The monotonic clock replaced by a counter that advances by a fixed step on every reading.
class FakeClock {
public:
    explicit FakeClock(double stepSeconds);
    ~FakeClock();
    double Now() const;            // seconds
    void Advance(double seconds);  // moves the clock without a reading
};

// A screen that shows nothing: scenes built and drawn for what they say, not for their picture.
struct NoScreen : GfxSink {
    void WritePalette(const uint8_t *) override {}
    void Copy(const IndexedImage *, int, int, int, int) override {}
};

// One shown frame as the sink saw it.
struct ShownFrame {
    bool paletteWritten;  // a palette write came since the previous frame
    int paletteFirst;     // red component of the display palette entry chosen by the test
    double time;          // clock at the copy
    std::vector<uint8_t> column;  // the image's column 0 (or the chosen column)
};

class ShowSink : public GfxSink {
public:
    ShowSink();
    ~ShowSink();
    void WritePalette(const uint8_t *rgb768) override;
    void Copy(const IndexedImage *image, int x, int y, int width, int height) override;
    int ReadKey() override;

    int paletteEntry = 0;  // which palette entry's red component to record
    int column = 0;        // which image column to record
    std::vector<ShownFrame> frames;
    // Keys by frame: keys(n) is asked once when n frames have been shown; a non-zero result
    // waits in the queue until read.
    std::function<int(size_t frameCount)> keys;
    const FakeClock *clock = nullptr;

private:
    bool pendingWrite = false;
    int lastPaletteValue = 0;
    std::deque<int> queue;
    size_t queuedFor = (size_t)-1;
};

// A player whose position is whatever the test says (or follows a function of the clock).
class FakePlayer : public AudioPlayer {
public:
    AudioResult Open(const char *) override { return openResult; }
    void Play() override { playing = true; }
    int64_t Position() override { return position ? position() : 0; }
    void Close() override { closed++; }
    AudioResult openResult = AUDIO_OK;
    bool playing = false;
    int closed = 0;
    std::function<int64_t()> position;
};

const int64_t CLOCK_MUSIC_BPS = 176400;

// Music that plays in step with the fake clock, 16-bit stereo at 44.1 kHz, that seeks and pauses.
class ClockMusic : public AudioPlayer {
public:
    explicit ClockMusic(FakeClock *clock) : clock(clock) {}
    AudioResult Open(const char *) override { return AUDIO_OK; }
    void Play() override {
        playing = true;
        since = clock->Now();
    }
    int64_t Position() override {
        if (!playing || paused) return base;
        int64_t p = base + (int64_t)((clock->Now() - since) * CLOCK_MUSIC_BPS);
        return p - p % 4;
    }
    void Close() override {}
    int64_t Seek(int64_t bytes) override {
        base = bytes - bytes % 4;
        since = clock->Now();
        return base;
    }
    void Pause(bool pause) override {
        if (pause) base = Position();
        since = clock->Now();
        paused = pause;
    }
    int64_t BytesPerSecond() override { return CLOCK_MUSIC_BPS; }
    FakeClock *clock;
    int64_t base = 0;
    double since = 0;
    bool playing = false, paused = false;
};

