// Music in the browser: the page decodes the MP3 with the browser's own decoder and plays it
// through Web Audio (see web/page.js). The position counts bytes of 16-bit PCM at the track's
// own rate and channel count, read from its first frame header (the browser resamples to its
// output rate, which must not change where the scenes switch), from the time the sound has
// played: never past the track's end, never backwards, whole sample frames.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/audio.h"
#include "platform/mpeg_header.h"

// An Asyncify import (CMakeLists.txt lists it). The program resumes through callUserCallback,
// the runtime's way into the program from page events, so that an exit() after the decoding
// (the track's message, a later error) ends the run cleanly, not as an uncaught ExitStatus.
EM_JS(int, web_AudioOpen, (const char *path), {
    return Asyncify.handleSleep((wakeUp) => {
        BrumPage.audioOpen(UTF8ToString(path)).then((result) => callUserCallback(() => wakeUp(result)));
    });
});
EM_JS(void, web_AudioPlay, (), { BrumPage.audioPlay(); });
EM_JS(double, web_AudioSeconds, (), { return BrumPage.audioSeconds(); });
EM_JS(double, web_AudioDuration, (), { return BrumPage.audioDuration(); });
EM_JS(void, web_AudioClose, (), { BrumPage.audioClose(); });
EM_JS(void, web_AudioSeek, (double seconds), { BrumPage.audioSeek(seconds); });
EM_JS(void, web_AudioPause, (int paused), { BrumPage.audioPause(paused != 0); });

namespace {

class WebPlayer : public AudioPlayer {
public:
    AudioResult Open(const char *fileName) override {
        Close();
        FILE *f = fopen(fileName, "rb");
        if (!f) return AUDIO_BAD_FILE;
        std::vector<uint8_t> head(MPH_MAX_SEARCH + (1 << 16));
        size_t got = fread(head.data(), 1, head.size(), f);
        fclose(f);
        MpegFormat format;
        if (!mph_Read(head.data(), got, &format)) return AUDIO_BAD_FILE;
        int result = web_AudioOpen(fileName);  // 0, or the AudioResult that failed
        if (result != AUDIO_OK) return (AudioResult)result;
        frameBytes = 2 * format.channels;
        rate = format.rate;
        totalFrames = (int64_t)(web_AudioDuration() * rate);
        open = true;
        reported = 0;
        return AUDIO_OK;
    }
    void Play() override {
        if (open) web_AudioPlay();
    }
    int64_t Position() override {
        if (!open) return reported;
        int64_t frames = (int64_t)(web_AudioSeconds() * rate);
        if (frames > totalFrames) frames = totalFrames;
        int64_t bytes = frames * frameBytes;
        if (bytes > reported) reported = bytes;
        return reported;
    }
    // A seek moves the position either way: it counts from the byte sought.
    int64_t Seek(int64_t bytes) override {
        if (!open) return -1;
        int64_t frames = std::max<int64_t>(0, std::min<int64_t>(bytes / frameBytes, totalFrames));
        web_AudioSeek((double)frames / rate);
        reported = frames * frameBytes;
        return reported;
    }
    void Pause(bool paused) override {
        if (open) web_AudioPause(paused ? 1 : 0);
    }
    void Close() override {
        if (open) web_AudioClose();
        open = false;
    }
    int64_t BytesPerSecond() override { return open ? (int64_t)rate * frameBytes : 0; }

private:
    bool open = false;
    int rate = 44100;
    int64_t frameBytes = 4, totalFrames = 0, reported = 0;
};

}  // namespace

AudioPlayer *aud_DevicePlayer(void) {
    static WebPlayer player;
    return &player;
}

// Decoding a whole track is for the capture tool, which the browser build does not have.
bool aud_DecodeFile(const char *, PcmTrack *) { return false; }
