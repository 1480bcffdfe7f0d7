#include "tools/live/envelope.h"

#include <mpg123.h>

#include <cmath>
#include <cstring>

#include "platform/regular_file.h"

enum { ENV_BLOCK_BYTES = 32768 };  // decoded per step: well under a millisecond of work

EnvelopeFold env_Begin(int rate, int channels) {
    EnvelopeFold fold;
    fold.channels = channels < 1 ? 1 : channels > 2 ? 2 : channels;
    fold.framesPerBucket = rate / ENV_BUCKETS_PER_SECOND > 0 ? rate / ENV_BUCKETS_PER_SECOND : 1;
    return fold;
}

static void Emit(EnvelopeFold *fold, float *peaks, float *rms, size_t capacity, size_t *filled) {
    if (*filled < capacity) {
        peaks[*filled] = fold->peak;
        rms[*filled] = (float)std::sqrt(fold->sumSquares / (double)(fold->frames * fold->channels));
        ++*filled;
    }
    fold->sumSquares = 0;
    fold->peak = 0;
    fold->frames = 0;
}

void env_Fold(EnvelopeFold *fold, const int16_t *samples, size_t count, float *peaks, float *rms,
              size_t capacity, size_t *filled) {
    for (size_t i = 0; i < count; i++) {
        float level = std::fabs((float)samples[i] / 32768.0f);
        if (level > fold->peak) fold->peak = level;
        fold->sumSquares += (double)level * level;
        if (++fold->channel < fold->channels) continue;
        fold->channel = 0;
        if (++fold->frames == fold->framesPerBucket) Emit(fold, peaks, rms, capacity, filled);
    }
}

void env_Finish(EnvelopeFold *fold, float *peaks, float *rms, size_t capacity, size_t *filled) {
    if (fold->frames > 0) Emit(fold, peaks, rms, capacity, filled);
}

MusicEnvelope::MusicEnvelope() : peaks(ENV_MAX_BUCKETS), rms(ENV_MAX_BUCKETS) {}

MusicEnvelope::~MusicEnvelope() { Stop(); }

void MusicEnvelope::Start(const std::string &path) {
    Stop();
    stop = false;
    done = false;
    failed = false;
    count.store(0, std::memory_order_release);
    // The decoder library's global set-up is not safe on two threads at once: done here.
    mpg123_init();
    decoder = std::thread(&MusicEnvelope::Decode, this, path);
}

void MusicEnvelope::Stop() {
    stop = true;
    if (decoder.joinable()) decoder.join();
}

void MusicEnvelope::Decode(std::string path) {
    char why[128];
    int err = 0;
    mpg123_handle *mh = nullptr;
    long rate = 0;
    int channels = 0, encoding = 0;
    // Only a regular file of a bounded size: a device or a pipe could be read for ever.
    if (sys_CheckRegular(path.c_str(), FILE_MAX_MUSIC, why, sizeof why)) mh = mpg123_new(nullptr, &err);
    if (mh) {
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        const long *rates;
        size_t rateCount;
        mpg123_rates(&rates, &rateCount);
        mpg123_format_none(mh);
        for (size_t i = 0; i < rateCount; i++)
            mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (!mh || mpg123_open(mh, path.c_str()) != MPG123_OK ||
        mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_SIGNED_16 ||
        rate <= 0) {
        if (mh) mpg123_delete(mh);
        failed.store(true, std::memory_order_release);
        done.store(true, std::memory_order_release);
        return;
    }
    EnvelopeFold fold = env_Begin((int)rate, channels);
    // Whole samples only: a block that ends inside one keeps its first byte for the next.
    unsigned char block[ENV_BLOCK_BYTES + 2];
    size_t carried = 0, filled = 0;
    while (!stop.load(std::memory_order_relaxed) && filled < ENV_MAX_BUCKETS) {
        size_t got = 0;
        int rc = mpg123_read(mh, block + carried, ENV_BLOCK_BYTES, &got);
        size_t bytes = carried + got;
        size_t samples = bytes / 2;
        // Aligned copy: the block's bytes are read as 16-bit samples in the machine's order.
        int16_t words[ENV_BLOCK_BYTES / 2 + 1];
        memcpy(words, block, samples * 2);
        env_Fold(&fold, words, samples, peaks.data(), rms.data(), ENV_MAX_BUCKETS, &filled);
        carried = bytes % 2;
        if (carried) block[0] = block[bytes - 1];
        count.store(filled, std::memory_order_release);
        if (rc == MPG123_DONE || (rc != MPG123_OK && rc != MPG123_NEW_FORMAT)) break;
    }
    env_Finish(&fold, peaks.data(), rms.data(), ENV_MAX_BUCKETS, &filled);
    count.store(filled, std::memory_order_release);
    mpg123_delete(mh);
    done.store(true, std::memory_order_release);
}
