#include "program/virtual_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/mpeg_header.h"
#include "platform/music.h"
#include "video/screen.h"

namespace {

const int64_t NANOS = 1000000000;

struct RunState {
    int fps = 60;
    int64_t now = 0;           // virtual nanoseconds
    long long frameIndex = 0;  // frames shown so far
    double musicStart = -1;
    VirtualWatcher *watcher = nullptr;
    uint8_t screen[SCREEN_WIDTH * SCREEN_HEIGHT] = {};
    uint8_t palette[768] = {};
} run;

double Seconds() { return (double)run.now / NANOS; }

int64_t VirtualCounter() { return run.now; }

// One frame on the virtual screen: the watcher sees it, then the clock moves one frame on.
void ShowFrame() {
    run.watcher->Frame(Seconds(), run.screen, run.palette);
    run.frameIndex++;
    // From the frame count, not by adding a step: 1/60 s is no whole number of nanoseconds,
    // and the sum of rounded steps would drift.
    run.now = run.frameIndex * NANOS / run.fps;
}

class VirtualScreen : public GfxSink {
public:
    void WritePalette(const uint8_t *rgb768) override { memcpy(run.palette, rgb768, 768); }
    void Copy(const IndexedImage *image, int x, int y, int width, int height) override {
        gfx_CopyToScreen(image, x, y, width, height, run.screen, SCREEN_WIDTH, SCREEN_HEIGHT);
    }
    void Present() override { ShowFrame(); }
    // The program holds the screen still (the title's pause): the frame shows again, and the
    // virtual clock moves on by one frame.
    void Wait(double) override { ShowFrame(); }
    int ReadKey() override { return run.watcher->Key(Seconds()); }
};

// The music as the program would hear it: the position follows the virtual clock.
class VirtualPlayer : public AudioPlayer {
public:
    AudioResult Open(const char *fileName) override {
        if (music == VRT_MUSIC_DECODED) return aud_DecodeFile(fileName, &track) ? AUDIO_OK : AUDIO_BAD_FILE;
        return ReadHeader(fileName);
    }
    void Play() override {
        playStart = run.now;
        run.musicStart = Seconds();
    }
    int64_t Position() override {
        if (playStart < 0) return 0;
        int64_t frameBytes = 2 * track.channels;
        int64_t frames = (int64_t)((double)(run.now - playStart) / NANOS * track.rate);
        return std::min(frames, track.frames) * frameBytes;
    }
    void Close() override {}
    int64_t BytesPerSecond() override { return (int64_t)track.rate * track.channels * 2; }

    VirtualMusic music = VRT_MUSIC_DECODED;
    PcmTrack track;
    int64_t playStart = -1;

private:
    // The rate and channels of the first frame header; the length is taken as endless.
    AudioResult ReadHeader(const char *fileName) {
        FILE *f = fopen(fileName, "rb");
        if (!f) return AUDIO_BAD_FILE;
        static uint8_t head[MPH_MAX_SEARCH + (1 << 16)];  // the tag's skip plus the search
        size_t got = fread(head, 1, sizeof head, f);
        fclose(f);
        MpegFormat format;
        if (!mph_Read(head, got, &format)) return AUDIO_BAD_FILE;
        track.rate = format.rate;
        track.channels = format.channels;
        track.frames = INT64_MAX;
        return AUDIO_OK;
    }
};

VirtualScreen screen;
VirtualPlayer player;

}  // namespace

void vrt_Begin(int fps, VirtualMusic music, VirtualWatcher *watcher) {
    run.fps = std::max(1, std::min(fps, (int)VRT_MAX_FPS));
    run.now = 0;
    run.frameIndex = 0;
    run.musicStart = -1;
    run.watcher = watcher;
    player.music = music;
    player.playStart = -1;
    gfx_SetSink(&screen);
    mus_SetPlayer(&player);
    clk_SetSource(VirtualCounter);
}

void vrt_End(void) {
    clk_SetSource(nullptr);
    mus_SetPlayer(nullptr);
    gfx_SetSink(nullptr);
}

double vrt_Seconds(void) { return Seconds(); }

double vrt_MusicStart(void) { return run.musicStart; }

const PcmTrack *vrt_Track(void) { return &player.track; }
