// The music's loudness for the timeline: the track decoded once on a thread of its own into one
// peak and one root-mean-square level per twentieth of a second, handed to the window as it
// comes without locks. The window never waits for the decoder; Stop ends it within one decoded
// block.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

enum {
    ENV_BUCKETS_PER_SECOND = 20,
    ENV_MAX_SECONDS = 3600,  // longer tracks show their first hour
    ENV_MAX_BUCKETS = ENV_BUCKETS_PER_SECOND * ENV_MAX_SECONDS
};

// The folding of 16-bit samples into buckets: pure arithmetic, fed block by block.
struct EnvelopeFold {
    int channels = 2;
    int64_t framesPerBucket = 2205;  // sample frames (one sample of every channel)
    // The bucket being filled.
    double sumSquares = 0;
    float peak = 0;
    int64_t frames = 0;
    int channel = 0;  // the channel of the next sample: blocks may end inside a frame
};

// For rate frames a second of channels (1 or 2) channels, ENV_BUCKETS_PER_SECOND buckets a second.
EnvelopeFold env_Begin(int rate, int channels);
// Folds count interleaved samples in; each bucket completed is written to peaks[n] and rms[n]
// (levels 0..1 over all channels) while n < capacity, n counting up from *filled.
void env_Fold(EnvelopeFold *fold, const int16_t *samples, size_t count, float *peaks, float *rms,
              size_t capacity, size_t *filled);
// Writes the last, partly filled bucket (if any samples are in it).
void env_Finish(EnvelopeFold *fold, float *peaks, float *rms, size_t capacity, size_t *filled);

class MusicEnvelope {
public:
    MusicEnvelope();
    ~MusicEnvelope();  // stops the decoder
    MusicEnvelope(const MusicEnvelope &) = delete;
    MusicEnvelope &operator=(const MusicEnvelope &) = delete;

    // Starts decoding the MP3 at path (ends a decode under way first).
    void Start(const std::string &path);
    // Asks the decoder to end and waits for it (one block's decoding at most).
    void Stop();
    // How many buckets are ready; Peaks() and Rms() hold them, each bucket 1/20 s of music.
    size_t Count() const { return count.load(std::memory_order_acquire); }
    const float *Peaks() const { return peaks.data(); }
    const float *Rms() const { return rms.data(); }
    bool Done() const { return done.load(std::memory_order_acquire); }
    bool Failed() const { return failed.load(std::memory_order_acquire); }

private:
    void Decode(std::string path);

    std::vector<float> peaks, rms;  // ENV_MAX_BUCKETS each, allocated once
    std::atomic<size_t> count{0};
    std::atomic<bool> stop{false}, done{false}, failed{false};
    std::thread decoder;
};
