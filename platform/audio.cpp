#include "platform/audio.h"

#include <SDL.h>
#include <mpg123.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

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

// Opens a file for 16-bit decoding; nullptr when it is not a playable MP3.
mpg123_handle *OpenDecoder(const char *fileName, long *rate, int *channels) {
    static bool initialised = false;
    if (!initialised) {
        if (mpg123_init() != MPG123_OK) return nullptr;
        initialised = true;
    }
    int err = 0;
    mpg123_handle *mh = mpg123_new(nullptr, &err);
    if (!mh) return nullptr;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);  // failures are reported by the caller
    int encoding = 0;
    if (!FormatSigned16(mh) || mpg123_open(mh, fileName) != MPG123_OK ||
        mpg123_getformat(mh, rate, channels, &encoding) != MPG123_OK ||
        encoding != MPG123_ENC_SIGNED_16 || *channels < 1 || *channels > 2) {
        mpg123_delete(mh);
        return nullptr;
    }
    return mh;
}

class DevicePlayer : public AudioPlayer {
public:
    AudioResult Open(const char *fileName) override {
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
        return AUDIO_OK;
    }

    void Play() override {
        if (device) SDL_PauseAudioDevice(device, 0);
    }

    int64_t Position() override { return played.load(std::memory_order_relaxed); }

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
    static void SDLCALL Feed(void *userdata, Uint8 *stream, int length) {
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
        self->played.fetch_add((int64_t)filled, std::memory_order_relaxed);
    }

    mpg123_handle *decoder = nullptr;
    SDL_AudioDeviceID device = 0;
    bool subsystem = false;
    bool ended = false;
    std::atomic<int64_t> played{0};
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
