#include "platform/audio.h"

#include <SDL.h>
#include <mpg123.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/heard_position.h"
#include "platform/regular_file.h"

namespace {

// The monotonic clock in nanoseconds; steady_clock reads CLOCK_MONOTONIC without a system
// call or allocation, so the audio callback may read it too.
int64_t NowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The bytes handed to the device so far and when the callback that handed them ran, passed
// from the audio thread to the main thread without locks (a sequence lock over atomics): the
// callback is the only writer, Position() the only reader.
class FeedRecord {
public:
    // Only while no callback can run (the device is closed or locked).
    void Reset() {
        sequence.store(0, std::memory_order_relaxed);
        handed.store(0, std::memory_order_relaxed);
        nanos.store(0, std::memory_order_relaxed);
    }

    void Publish(int64_t handedTotal, int64_t nowNanos) {
        uint64_t s = sequence.load(std::memory_order_relaxed);
        sequence.store(s + 1, std::memory_order_relaxed);  // odd: being written
        std::atomic_thread_fence(std::memory_order_release);
        handed.store(handedTotal, std::memory_order_relaxed);
        nanos.store(nowNanos, std::memory_order_relaxed);
        sequence.store(s + 2, std::memory_order_release);
    }

    // A consistent pair with its sequence number (it changes with every callback); false
    // before the first callback, or when the callback kept writing through every attempt
    // (it was preempted mid-write), in which case the caller keeps the previous pair.
    bool Read(uint64_t *sequenceOut, int64_t *handedOut, int64_t *nanosOut) const {
        const int kAttempts = 100;  // a write is two stores; this only runs out when preempted
        for (int attempt = 0; attempt < kAttempts; attempt++) {
            uint64_t before = sequence.load(std::memory_order_acquire);
            if (before & 1) continue;
            int64_t h = handed.load(std::memory_order_relaxed);
            int64_t n = nanos.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence.load(std::memory_order_relaxed) != before) continue;
            *sequenceOut = before;
            *handedOut = h;
            *nanosOut = n;
            return before != 0;
        }
        return false;
    }

private:
    std::atomic<uint64_t> sequence{0};  // 0 before the first callback, odd while it writes
    std::atomic<int64_t> handed{0};
    std::atomic<int64_t> nanos{0};
};

// Restricts a decoder handle to signed 16-bit output at any rate it supports.
bool FormatSigned16(mpg123_handle *mh) {
    const long *rates;
    size_t count;
    mpg123_rates(&rates, &count);
    if (mpg123_format_none(mh) != MPG123_OK) return false;
    for (size_t i = 0; i < count; i++)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return true;
}

// Opens a file for 16-bit decoding; nullptr when the decoder finds no format in it. Flags are
// the decoder's own, added to quiet.
mpg123_handle *NewDecoder(const char *fileName, long flags, long *rate, int *channels) {
    static bool initialised = false;
    if (!initialised) {
        if (mpg123_init() != MPG123_OK) return nullptr;
        initialised = true;
    }
    // Only a regular file of a bounded size: a device or a pipe could be read for ever.
    char why[128];
    if (!sys_CheckRegular(fileName, FILE_MAX_MUSIC, why, sizeof why)) return nullptr;
    int err = 0;
    mpg123_handle *mh = mpg123_new(nullptr, &err);
    if (!mh) return nullptr;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | flags, 0);  // the caller reports failures
    int encoding = 0;
    if (!FormatSigned16(mh) || mpg123_open(mh, fileName) != MPG123_OK ||
        mpg123_getformat(mh, rate, channels, &encoding) != MPG123_OK ||
        encoding != MPG123_ENC_SIGNED_16 || *channels < 1 || *channels > 2) {
        mpg123_delete(mh);
        return nullptr;
    }
    return mh;
}

// The decoder looks for a frame header past anything else, and quiet 16-bit samples (-1 to
// -16 followed by 0) read as headers of free-format frames: a WAV can pass as MPEG audio for
// as long as the decoder may resynchronise after each bogus frame. Without resynchronising,
// MPEG audio decodes its first frames one after the other without a fault (a shorter file
// ends cleanly); other data fails within a few frames.
enum { PROBE_FRAMES = 16 };

bool FirstFramesDecode(mpg123_handle *mh) {
    for (int frame = 0; frame < PROBE_FRAMES; frame++) {
        off_t number;
        unsigned char *audio;
        size_t bytes;
        int rc = mpg123_decode_frame(mh, &number, &audio, &bytes);
        if (rc == MPG123_DONE) return frame > 0;
        if (rc != MPG123_OK) return false;
    }
    return true;
}

// Opens a file for 16-bit decoding; nullptr when it is not a playable MP3. The probe decodes
// with a handle of its own, so the stream played starts exactly as a fresh decoder reads it.
mpg123_handle *OpenDecoder(const char *fileName, long *rate, int *channels) {
    mpg123_handle *probe = NewDecoder(fileName, MPG123_NO_RESYNC, rate, channels);
    if (!probe) return nullptr;
    bool mpeg = FirstFramesDecode(probe);
    mpg123_delete(probe);
    return mpeg ? NewDecoder(fileName, 0, rate, channels) : nullptr;
}

class DevicePlayer : public AudioPlayer {
public:
    AudioResult Open(const char *fileName) override {
        // Another Open, say after the end of the track, starts over: the device of the first
        // is closed (so no callback runs while the counts are reset) and playing starts at 0.
        Close();
        ended = false;
        handedBytes = 0;
        feed.Reset();
        seenSequence = 0;
        bufferBytes = 0;
        heard = HeardPosition();
        paused = false;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return AUDIO_NO_DEVICE;
        subsystem = true;
        long rate = 0;
        int channels = 0;
        decoder = OpenDecoder(fileName, &rate, &channels);
        if (!decoder) return AUDIO_BAD_FILE;
        SDL_AudioSpec want, have;
        SDL_zero(want);
        want.freq = (int)rate;
        want.format = AUDIO_S16SYS;
        want.channels = (Uint8)channels;
        want.samples = 1024;
        want.callback = Feed;
        want.userdata = this;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) return AUDIO_NO_DEVICE;
        // SDL 2 reports no output latency for callback devices, so the sound still queued
        // ahead of the speaker when the callback runs is taken to be the buffer it fills.
        bufferBytes = have.size;
        frameBytes = 2 * channels;
        bytesPerSecond = (int64_t)rate * frameBytes;
        heard = HeardPosition(bytesPerSecond, frameBytes);
        return AUDIO_OK;
    }

    void Play() override {
        paused = false;
        if (device) SDL_PauseAudioDevice(device, 0);
    }

    // The decoder seeks by sample frame, exactly (it decodes from an earlier frame and drops
    // the samples before the target). The device is locked so no callback reads the decoder
    // or the counts meanwhile; the buffer already queued (one callback's worth) still plays.
    int64_t Seek(int64_t bytes) override {
        if (!device) return -1;
        if (bytes < 0) bytes = 0;
        SDL_LockAudioDevice(device);
        // The decoder would take a frame past the end as it is; the track's length (exact
        // with the encoder's header, else estimated from the file) is the last place there is.
        off_t frame = (off_t)(bytes / frameBytes), length = mpg123_length(decoder);
        if (length >= 0 && frame > length) frame = length;
        frame = mpg123_seek(decoder, frame, SEEK_SET);
        if (frame >= 0) {
            handedBytes = (int64_t)frame * frameBytes;
            ended = false;
            feed.Reset();
            seenSequence = 0;
            heard.Restart(handedBytes);
            pausedAt = handedBytes;
        }
        // Read while the device is still locked: the callback adds to the count once it runs.
        int64_t at = frame >= 0 ? handedBytes : -1;
        SDL_UnlockAudioDevice(device);
        return at;
    }

    int64_t BytesPerSecond() override { return device ? bytesPerSecond : 0; }

    void Pause(bool pause) override {
        if (!device || pause == paused) return;
        if (pause) pausedAt = Position();
        paused = pause;
        SDL_PauseAudioDevice(device, pause ? 1 : 0);
    }

    // The sound being heard: the last callback's count less its buffer, carried forward by
    // the clock (see HeardPosition). Called on the main thread, once per frame.
    int64_t Position() override {
        if (paused) return pausedAt;
        uint64_t sequence = 0;
        int64_t handed = 0, nanos = 0;
        if (feed.Read(&sequence, &handed, &nanos) && sequence != seenSequence) {
            seenSequence = sequence;
            heard.OnCallback(handed, bufferBytes, nanos);
        }
        return heard.At(NowNanos());
    }

    void Close() override {
        if (device) SDL_CloseAudioDevice(device);  // waits for a running callback
        device = 0;
        if (decoder) mpg123_delete(decoder);
        decoder = nullptr;
        if (subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem = false;
    }

private:
    // Runs on the audio thread: decodes straight into the device buffer; silence after the end.
    // Takes no lock and allocates nothing of its own: it publishes its count and the time it
    // was asked through atomics.
    static void SDLCALL Feed(void *userdata, Uint8 *stream, int length) {
        // Taken first: the request, not the end of decoding, marks where playback stands.
        int64_t now = NowNanos();
        DevicePlayer *self = (DevicePlayer *)userdata;
        size_t filled = 0;
        while (!self->ended && filled < (size_t)length) {
            size_t done = 0;
            int rc = mpg123_read(self->decoder, stream + filled, (size_t)length - filled, &done);
            filled += done;
            if (rc == MPG123_DONE || (rc != MPG123_OK && rc != MPG123_NEW_FORMAT && done == 0))
                self->ended = true;
        }
        memset(stream + filled, 0, (size_t)length - filled);
        self->handedBytes += (int64_t)filled;
        self->feed.Publish(self->handedBytes, now);
    }

    mpg123_handle *decoder = nullptr;
    SDL_AudioDeviceID device = 0;
    bool subsystem = false;
    // The audio thread's own, reset by Open while no device is open.
    bool ended = false;
    int64_t handedBytes = 0;  // bytes of the track handed to the device, silence not counted
    FeedRecord feed;          // from the audio thread to Position()
    // The main thread's.
    uint64_t seenSequence = 0;  // the callback whose record heard has taken in
    int64_t bufferBytes = 0;    // the device buffer, as SDL opened it
    int64_t frameBytes = 2;     // bytes of one sample frame (all channels)
    int64_t bytesPerSecond = 0;
    HeardPosition heard;
    bool paused = false;
    int64_t pausedAt = 0;       // the position while paused
};

}  // namespace

AudioPlayer *aud_DevicePlayer(void) {
    static DevicePlayer player;
    return &player;
}

bool aud_DecodeFile(const char *fileName, PcmTrack *track) {
    long rate = 0;
    int channels = 0;
    mpg123_handle *mh = OpenDecoder(fileName, &rate, &channels);
    if (!mh) return false;
    size_t capacity = 1 << 20, used = 0;
    uint8_t *data = (uint8_t *)malloc(capacity);
    bool ok = data != nullptr;
    while (ok) {
        if (capacity - used < 65536) {
            uint8_t *bigger = (uint8_t *)realloc(data, capacity * 2);
            if (!bigger) {
                ok = false;
                break;
            }
            data = bigger;
            capacity *= 2;
        }
        size_t done = 0;
        int rc = mpg123_read(mh, data + used, capacity - used, &done);
        used += done;
        if (rc == MPG123_DONE) break;
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT && done == 0) break;
    }
    mpg123_delete(mh);
    if (!ok) {
        free(data);
        return false;
    }
    track->rate = rate;
    track->channels = channels;
    track->samples = (int16_t *)data;
    track->frames = (int64_t)(used / (2 * (size_t)channels));
    return true;
}
