// The heard position over synthetic callback timelines: steady, jittery, stalled and early
// callbacks and the end of the track, sampled every millisecond as a frame loop would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/heard_position.h"

namespace {

const int64_t kMs = 1000000;  // nanoseconds
const int64_t kSecond = 1000 * kMs;

struct Stream {
    int64_t bytesPerSecond;
    int frameBytes;
    int64_t bufferBytes;  // 1024 sample frames, as the player asks SDL for
    int64_t Bytes(int64_t nanos) const { return nanos * bytesPerSecond / kSecond; }
    int64_t Nanos(int64_t bytes) const { return bytes * kSecond / bytesPerSecond; }
    // When buffer n would be asked for if the device kept perfect time from 0.
    int64_t BufferNanos(int64_t n) const { return n * bufferBytes * kSecond / bytesPerSecond; }
};
const Stream kStereo44{176400, 4, 4096};
const Stream kMono22{44100, 2, 2048};
const Stream kStereo22{88200, 4, 4096};
const Stream kStereo48{192000, 4, 4096};

struct Call {
    int64_t nanos;
    int64_t handed;
};
struct Sample {
    int64_t nanos;
    int64_t position;
};

// Callbacks at the device's period, each handing one more buffer; shift(n) moves callback n.
template <class Shift>
std::vector<Call> Callbacks(const Stream &s, int count, Shift shift) {
    std::vector<Call> calls;
    for (int n = 0; n < count; n++)
        calls.push_back({s.BufferNanos(n) + shift(n), (n + 1) * s.bufferBytes});
    return calls;
}

int64_t AlignDown(int64_t bytes, int frameBytes) { return bytes - bytes % frameBytes; }

// Feeds the callbacks in time order and samples every millisecond up to endNanos, checking
// what every answer must satisfy: 0 before the first callback, never backwards, whole frames,
// never past the bytes handed, at least the sound heard when the last callback ran and at
// most one buffer beyond it. When a callback runs the buffer it fills is queued, and of that
// only what it added to the count is the track, so everything handed before it was heard.
std::vector<Sample> Simulate(const Stream &s, const std::vector<Call> &calls, int64_t endNanos) {
    HeardPosition heard(s.bytesPerSecond, s.frameBytes);
    std::vector<Sample> samples;
    size_t next = 0;
    int64_t handed = 0, base = 0, previous = 0;
    bool started = false;
    for (int64_t t = 0; t <= endNanos; t += kMs) {
        while (next < calls.size() && calls[next].nanos <= t) {
            heard.OnCallback(calls[next].handed, s.bufferBytes, calls[next].nanos);
            base = std::max(calls[next].handed - s.bufferBytes, handed);
            handed = calls[next].handed;
            started = true;
            next++;
        }
        int64_t p = heard.At(t);
        SCOPED_TRACE("at " + std::to_string(t / kMs) + " ms");
        if (!started) {
            EXPECT_EQ(p, 0);
        }
        EXPECT_GE(p, previous);
        EXPECT_EQ(p % s.frameBytes, 0);
        EXPECT_LE(p, handed);
        EXPECT_LE(p, base + s.bufferBytes);
        EXPECT_GE(p, AlignDown(base, s.frameBytes));
        samples.push_back({t, p});
        previous = p;
    }
    return samples;
}

int64_t MaxStep(const std::vector<Sample> &samples) {
    int64_t most = 0;
    for (size_t i = 1; i < samples.size(); i++)
        most = std::max(most, samples[i].position - samples[i - 1].position);
    return most;
}

// Furthest distance from the sound of a device that starts playing at startNanos and never
// stops; samples before startNanos are left out.
int64_t MaxError(const Stream &s, const std::vector<Sample> &samples, int64_t startNanos) {
    int64_t most = 0;
    for (const Sample &x : samples)
        if (x.nanos >= startNanos)
            most = std::max(most, std::abs(x.position - s.Bytes(x.nanos - startNanos)));
    return most;
}

// Deterministic jitter in [-limit, limit], the same on every platform.
std::vector<int64_t> Jitter(int count, int64_t limit, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<int64_t> shifts;
    for (int n = 0; n < count; n++) shifts.push_back((int64_t)(random() % (2 * limit + 1)) - limit);
    return shifts;
}

TEST(AudioPosition, FollowsTheSoundSmoothlyWhateverTheCallbackTiming) {
    const int kCalls = 45;  // about a second
    const int64_t kJitter = 4 * kMs;
    std::vector<int64_t> jitter = Jitter(kCalls, kJitter, 7);
    auto steady = [](int) { return (int64_t)0; };
    auto jittery = [&](int n) { return n == 0 ? 0 : jitter[n]; };
    struct Case {
        const char *name;
        Stream stream;
        std::vector<Call> calls;
        int64_t maxStep;   // bytes between samples a millisecond apart
        int64_t maxError;  // bytes from the sound of a device starting at the first callback
    } cases[] = {
        // One millisecond of sound per sample; the error is rounding to whole frames.
        {"steady 44.1 kHz stereo", kStereo44, Callbacks(kStereo44, kCalls, steady), 180, 8},
        {"steady 22.05 kHz mono", kMono22, Callbacks(kMono22, kCalls, steady), 46, 4},
        {"steady 48 kHz stereo", kStereo48, Callbacks(kStereo48, kCalls, steady), 196, 8},
        // A callback up to 4 ms late holds the position at the bytes handed; one up to 4 ms
        // early (after one 4 ms late) pulls it forward by at most 8 ms at once.
        {"jittery 44.1 kHz stereo", kStereo44, Callbacks(kStereo44, kCalls, jittery),
         kStereo44.Bytes(2 * kJitter + kMs) + 4, kStereo44.Bytes(kJitter) + 8},
        {"jittery 22.05 kHz stereo", kStereo22, Callbacks(kStereo22, kCalls, jittery),
         kStereo22.Bytes(2 * kJitter + kMs) + 4, kStereo22.Bytes(kJitter) + 8},
        {"jittery 22.05 kHz mono", kMono22, Callbacks(kMono22, kCalls, jittery),
         kMono22.Bytes(2 * kJitter + kMs) + 2, kMono22.Bytes(kJitter) + 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Sample> samples = Simulate(c.stream, c.calls, c.calls.back().nanos + 20 * kMs);
        EXPECT_LE(MaxStep(samples), c.maxStep);
        EXPECT_LE(MaxError(c.stream, samples, c.calls[0].nanos), c.maxError);
        EXPECT_GT(samples.back().position, c.stream.Bytes(900 * kMs));  // it kept moving
    }
}

TEST(AudioPosition, LateCallbackHoldsAtTheBytesHandedThenResumesWithoutAJump) {
    // Callback 10 comes 50 ms late (the device underran) and the rest keep its new pace.
    const Stream s = kStereo44;
    const int64_t kLate = 50 * kMs;
    std::vector<Call> calls = Callbacks(s, 30, [&](int n) { return n >= 10 ? kLate : 0; });
    std::vector<Sample> samples = Simulate(s, calls, calls.back().nanos);
    std::vector<Sample> before, after;
    for (const Sample &x : samples) {
        // From when the buffers handed by callback 9 have played until callback 10 runs.
        if (x.nanos >= s.BufferNanos(10) + kMs && x.nanos < calls[10].nanos) {
            EXPECT_EQ(x.position, calls[9].handed) << x.nanos / kMs << " ms";
        }
        if (x.nanos < s.BufferNanos(10)) before.push_back(x);
        if (x.nanos >= calls[10].nanos) after.push_back(x);
    }
    EXPECT_LE(MaxStep(samples), s.Bytes(kMs) + 4);
    EXPECT_LE(MaxError(s, before, 0), 8);
    EXPECT_LE(MaxError(s, after, kLate), 8);  // in step with the sound again once it came
}

TEST(AudioPosition, EarlyCallbackMovesTheSoundForwardAtOnceButNotPastAFrame) {
    // Callback 10 comes 10 ms early: its buffer is queued, so the sound before it is heard.
    const Stream s = kStereo44;
    std::vector<Call> calls = Callbacks(s, 30, [](int n) { return n == 10 ? -10 * kMs : 0; });
    std::vector<Sample> samples = Simulate(s, calls, calls.back().nanos);
    int64_t jump = 0, jumpAt = 0;
    for (size_t i = 1; i < samples.size(); i++)
        if (samples[i].position - samples[i - 1].position > jump)
            jump = samples[i].position - samples[i - 1].position, jumpAt = samples[i].nanos;
    EXPECT_GE(jumpAt, calls[10].nanos);  // the first sample after it
    EXPECT_LT(jumpAt, calls[10].nanos + kMs);
    EXPECT_NEAR((double)jump, (double)s.Bytes(10 * kMs), (double)s.Bytes(kMs) + 4);
    EXPECT_LE(jump, 176400 / 60);  // still within one 60 Hz frame's worth
}

TEST(AudioPosition, EndOfTrackRunsUpToTheLastByteAndStaysThere) {
    // 20 full buffers and a partial one, then callbacks of silence that hand nothing new.
    const Stream s = kStereo44;
    const int64_t kTotal = 20 * s.bufferBytes + 1000;
    std::vector<Call> calls = Callbacks(s, 40, [](int) { return (int64_t)0; });
    for (Call &c : calls) c.handed = std::min(c.handed, kTotal);
    std::vector<Sample> samples = Simulate(s, calls, calls.back().nanos + kSecond);
    // The callback that handed the last 1000 bytes: they play right after the buffers before.
    int64_t endNanos = calls[20].nanos + s.Nanos(1000);
    for (const Sample &x : samples) {
        if (x.nanos < endNanos - kMs) {
            EXPECT_LT(x.position, kTotal) << x.nanos / kMs;
        } else if (x.nanos > endNanos + kMs) {
            EXPECT_EQ(x.position, kTotal) << x.nanos / kMs;
        }
    }
    EXPECT_LE(MaxStep(samples), s.Bytes(kMs) + 4);
    std::vector<Sample> playing(samples.begin(), samples.begin() + endNanos / kMs);
    EXPECT_LE(MaxError(s, playing, 0), 8);
}

TEST(AudioPosition, EdgesOfTheClock) {
    const Stream s = kStereo44;
    HeardPosition none(s.bytesPerSecond, s.frameBytes);
    EXPECT_EQ(none.At(0), 0);
    EXPECT_EQ(none.At(INT64_MAX / 2), 0);  // no callback yet, however late

    HeardPosition heard(s.bytesPerSecond, s.frameBytes);
    const int64_t t = kSecond;
    heard.OnCallback(4096, 4096, t);
    EXPECT_EQ(heard.At(t - 5 * kMs), 0);  // a clock read before the callback's: the base
    EXPECT_EQ(heard.At(t + 10 * kMs), 1764);
    EXPECT_EQ(heard.At(t), 1764);  // never backwards
    EXPECT_EQ(heard.At(t + 3600 * kSecond), 4096);  // an hour on: the bytes handed, no overflow

    // A track shorter than the device buffer: nothing heard yet, then all of it.
    HeardPosition shortTrack(s.bytesPerSecond, s.frameBytes);
    shortTrack.OnCallback(1002, 4096, t);
    EXPECT_EQ(shortTrack.At(t), 0);
    EXPECT_EQ(shortTrack.At(t + 2 * kMs), 352);
    EXPECT_EQ(shortTrack.At(t + kSecond), 1000);  // whole frames, so the odd tail is not counted
}

}  // namespace
