// Music: the start-up failures with their messages, closing twice, and the real decoder and
// device (SDL's silent dummy driver) counting bytes of 16-bit PCM in real time: smoothly, in
// step with the clock, to the end of the track and again after opening it anew.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/music.h"
#include "platform/process.h"
#include "support/fakes.h"
#include "support/fixtures.h"
#include "support/script_fixture.h"

namespace {

TEST(Music, StartUpFailuresShowTheirMessageAndEndWithCodeTwo) {
    setenv("BRUMTOLIN_DIALOGS", "0", 1);
    struct Case { AudioResult result; const char *message; } cases[] = {
        {AUDIO_NO_DEVICE, "Error: Can't initialize sound device!"},
        {AUDIO_BAD_FILE, "Error: Can't play brumtolin.mp3!"},
    };
    for (const Case &c : cases) {
        ChildResult child = sc_InChild([&] {
            dup2(1, 2);  // the message goes to standard error
            FakePlayer player;
            player.openResult = c.result;
            mus_SetPlayer(&player);
            mus_Open("brumtolin.mp3");
        });
        EXPECT_EQ(child.code, SYS_END_START_FAILED);
        EXPECT_NE(child.out.find(c.message), std::string::npos) << child.out;
    }
}

TEST(Music, PositionComesFromThePlayerAndCloseIsIdempotent) {
    FakePlayer player;
    int64_t position = 0;
    player.position = [&] { return position; };
    mus_SetPlayer(&player);
    ASSERT_EQ(mus_Open("x.mp3"), 1);
    EXPECT_EQ(mus_Position(), 0);  // not started yet
    mus_Play();
    EXPECT_TRUE(player.playing);
    position = 3000000;
    EXPECT_EQ(mus_Position(), 3000000);
    mus_Close();
    mus_Close();
    EXPECT_EQ(player.closed, 1);
    position = 5;
    EXPECT_EQ(mus_Position(), 3000000);  // a closed player is never asked again
    mus_SetPlayer(nullptr);
}

// Writes a 16-bit stereo WAV at 44.1 kHz of the samples wave(i), the same on both channels.
std::string MakeWav(const TempDir &dir, const char *name, double seconds, int16_t (*wave)(int)) {
    const int rate = 44100;
    int frames = (int)(seconds * rate);
    Bytes wav(44 + frames * 4);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; i++) wav[at + i] = (uint8_t)(v >> (8 * i));
    };
    memcpy(&wav[0], "RIFF", 4);
    put(4, 36 + frames * 4, 4);
    memcpy(&wav[8], "WAVEfmt ", 8);
    put(16, 16, 4), put(20, 1, 2), put(22, 2, 2), put(24, rate, 4), put(28, rate * 4, 4);
    put(32, 4, 2), put(34, 16, 2);
    memcpy(&wav[36], "data", 4);
    put(40, frames * 4, 4);
    for (int i = 0; i < frames; i++) {
        int16_t s = wave(i);
        put(44 + i * 4, (uint16_t)s, 2), put(46 + i * 4, (uint16_t)s, 2);
    }
    fx_WriteFile(dir / name, wav);
    return dir / name;
}

// A 440 Hz tone encoded with lame.
std::string MakeMp3(const TempDir &dir, double seconds) {
    std::string wav = MakeWav(dir, "t.wav", seconds,
                              [](int i) { return (int16_t)(8000 * sin(i * 2 * M_PI * 440 / 44100)); });
    std::string mp3 = dir / "t.mp3";
    EXPECT_EQ(fx_Run("lame --quiet -b 128 " + wav + " " + mp3), 0);
    return mp3;
}

// Sound that is not MPEG audio: a WAV with a tone fading to silence twice a second. The
// decoder takes its quiet stretches for the headers of a few frames.
TEST(AudioDevice, SoundThatIsNotMpegAudioIsRefused) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TempDir dir;
    std::string wav = MakeWav(dir, "brumtolin.mp3", 3.0, [](int i) {
        double fade = std::max(0.0, 1 - (i % 22050) / 8000.0);
        return (int16_t)(6000 * fade * sin(i * 0.03) + (i * 7919 % 7) - 3);
    });
    AudioPlayer *player = aud_DevicePlayer();
    EXPECT_EQ(player->Open(wav.c_str()), AUDIO_BAD_FILE);
    player->Close();
    PcmTrack track;
    EXPECT_FALSE(aud_DecodeFile(wav.c_str(), &track));
    // A real one still plays, even when shorter than the frames the check decodes.
    for (double seconds : {2.0, 0.05}) {
        std::string mp3 = MakeMp3(dir, seconds);
        EXPECT_EQ(player->Open(mp3.c_str()), AUDIO_OK) << seconds;
        player->Close();
    }
}

TEST(AudioDevice, DummyDevicePlaysInRealTime) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TempDir dir;
    std::string mp3 = MakeMp3(dir, 3.0);
    AudioPlayer *player = aud_DevicePlayer();
    ASSERT_EQ(player->Open(mp3.c_str()), AUDIO_OK);
    EXPECT_EQ(player->Position(), 0);
    player->Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int64_t a = player->Position();
    auto atA = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int64_t b = player->Position();
    double between = std::chrono::duration<double>(std::chrono::steady_clock::now() - atA).count();
    player->Close();
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    // Bytes of 44.1 kHz stereo at the clock's pace, however long the device took to start.
    EXPECT_NEAR((double)(b - a), between * 176400, 176400 * 0.05);
    EXPECT_EQ(b % 4, 0);

    EXPECT_EQ(player->Open((dir / "t.wav-missing").c_str()), AUDIO_BAD_FILE);
    player->Close();

    PcmTrack track;
    ASSERT_TRUE(aud_DecodeFile(mp3.c_str(), &track));
    EXPECT_EQ(track.rate, 44100);
    EXPECT_EQ(track.channels, 2);
    EXPECT_NEAR((double)track.frames, 3.0 * 44100, 2000);
    free(track.samples);
}

const int64_t kBytesPerSecond = 176400;  // 44.1 kHz stereo, 16-bit
const int64_t kDeviceBuffer = 4096;      // 1024 sample frames, as the player asks SDL for
// How far the position may be from the clock since Play. Behind: the sound starts with the
// first callback, which may come up to one device period (one buffer) after Play. Ahead: the dummy driver waits whole milliseconds, 23 ms for each 23.2 ms buffer, so it runs
// up to 1 % fast (1 672 bytes a second); measured 300 to 800 bytes after a second. Both get
// 10 ms (1 764 bytes) for the scheduler: on a loaded machine (the sanitizer build's tests
// run two at a time) a thread may wait that long to run.
const int64_t kSchedulerSlack = kBytesPerSecond * 10 / 1000;
int64_t MaxBehind() { return kDeviceBuffer + kSchedulerSlack; }
int64_t MaxAhead(double seconds) {
    double dummyPeriod = 23e-3, bufferPeriod = 1024.0 / 44100;
    double fast = 1 - dummyPeriod / bufferPeriod;
    return (int64_t)(seconds * kBytesPerSecond * fast) + kSchedulerSlack;
}

struct Heard {
    double seconds;  // since Play
    int64_t position;
};

// Plays and samples Position() about every millisecond for the given time, as a frame loop
// would but more often.
std::vector<Heard> PlayAndSample(AudioPlayer *player, double seconds) {
    std::vector<Heard> samples;
    samples.reserve((size_t)(seconds * 2000) + 16);
    auto start = std::chrono::steady_clock::now();
    player->Play();
    for (;;) {
        auto sincePlay = std::chrono::steady_clock::now() - start;
        double now = std::chrono::duration<double>(sincePlay).count();
        if (now > seconds) break;
        samples.push_back({now, player->Position()});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return samples;
}

TEST(AudioDevice, PositionIsTheSoundHeardAdvancingSmoothlyWithTheClock) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TempDir dir;
    std::string mp3 = MakeMp3(dir, 2.0);
    AudioPlayer *player = aud_DevicePlayer();
    ASSERT_EQ(player->Open(mp3.c_str()), AUDIO_OK);
    std::vector<Heard> samples = PlayAndSample(player, 1.0);
    player->Close();
    ASSERT_GT(samples.size(), 100u);

    int64_t maxStep = 0, lead = 0, lag = 0;
    double maxGap = 0;
    for (size_t i = 0; i < samples.size(); i++) {
        const Heard &h = samples[i];
        EXPECT_EQ(h.position % 4, 0);
        int64_t clock = (int64_t)(h.seconds * kBytesPerSecond);
        lead = std::max(lead, h.position - clock);
        lag = std::max(lag, clock - h.position);
        if (i == 0) continue;
        int64_t step = h.position - samples[i - 1].position;
        double gap = h.seconds - samples[i - 1].seconds;
        EXPECT_GE(step, 0) << "at " << h.seconds << " s";
        maxStep = std::max(maxStep, step);
        maxGap = std::max(maxGap, gap);
        // At most a 60 Hz frame's worth from one sample to the next, unless this thread
        // itself was held up for longer than a frame; then no more than the time it was away.
        int64_t away = (int64_t)(gap * kBytesPerSecond) + kSchedulerSlack;
        int64_t limit = std::max<int64_t>(kBytesPerSecond / 60, away);
        EXPECT_LE(step, limit) << "at " << h.seconds << " s after " << gap * 1000 << " ms";
    }
    printf("position steps up to %lld bytes (samples up to %.1f ms apart); "
           "ahead of the clock by up to %lld bytes, behind by up to %lld\n",
           (long long)maxStep, maxGap * 1000, (long long)lead, (long long)lag);
    EXPECT_GT(samples.back().position, kBytesPerSecond * 8 / 10);
    EXPECT_LE(lead, MaxAhead(samples.back().seconds));
    EXPECT_LE(lag, MaxBehind());
}

// Bytes of 16-bit stereo PCM the whole track decodes to; 0 when it cannot be decoded.
int64_t DecodedBytes(const std::string &mp3) {
    PcmTrack track;
    if (!aud_DecodeFile(mp3.c_str(), &track)) return 0;
    free(track.samples);
    return track.frames * 4;
}

TEST(AudioDevice, OpeningAgainAfterTheEndStartsFromZero) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TempDir dir;
    std::string mp3 = MakeMp3(dir, 0.3);
    const int64_t total = DecodedBytes(mp3);
    ASSERT_GT(total, 0);
    AudioPlayer *player = aud_DevicePlayer();
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round == 0 ? "first open" : "opened again after the end");
        ASSERT_EQ(player->Open(mp3.c_str()), AUDIO_OK);
        EXPECT_EQ(player->Position(), 0);
        std::vector<Heard> samples = PlayAndSample(player, 0.5);
        // Growing from the start with the clock, and at the end exactly the whole track.
        for (const Heard &h : samples) {
            int64_t clock = (int64_t)(h.seconds * kBytesPerSecond);
            if (h.position < total) {
                EXPECT_GE(h.position, clock - MaxBehind()) << h.seconds;
            }
            EXPECT_LE(h.position, clock + MaxAhead(h.seconds)) << h.seconds;
        }
        EXPECT_GT(samples[samples.size() / 4].position, 0);
        EXPECT_EQ(samples.back().position, total);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(player->Position(), total);  // it stays at the end
    }
    player->Close();
}

// Seeking moves the position to the byte asked (whole sample frames), from where it grows with
// the clock; pausing holds it; a seek past the end stops at the end.
TEST(AudioDevice, SeekMovesThePositionAndPauseHoldsIt) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TempDir dir;
    std::string mp3 = MakeMp3(dir, 3.0);
    const int64_t total = DecodedBytes(mp3);
    ASSERT_GT(total, 0);
    AudioPlayer *player = aud_DevicePlayer();
    ASSERT_EQ(player->Open(mp3.c_str()), AUDIO_OK);
    player->Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int64_t target : {kBytesPerSecond + 3, kBytesPerSecond / 2, (int64_t)0}) {
        SCOPED_TRACE(target);
        int64_t aligned = target - target % 4;
        EXPECT_EQ(player->Seek(target), aligned);
        EXPECT_EQ(player->Position(), aligned);
        auto start = std::chrono::steady_clock::now();
        int64_t last = aligned;
        for (int i = 0; i < 150; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            int64_t now = player->Position();
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_GE(now, last);
            EXPECT_LE(now, aligned + (int64_t)(seconds * kBytesPerSecond) + MaxAhead(seconds));
            last = now;
        }
        EXPECT_GT(last, aligned);  // it plays on from there
    }
    player->Pause(true);
    int64_t held = player->Position();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(player->Position(), held);
    EXPECT_EQ(player->Seek(2 * kBytesPerSecond), 2 * kBytesPerSecond);  // also while paused
    EXPECT_EQ(player->Position(), 2 * kBytesPerSecond);
    player->Pause(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_GT(player->Position(), 2 * kBytesPerSecond);

    int64_t end = player->Seek(10 * kBytesPerSecond);
    EXPECT_GE(end, 0);
    EXPECT_LE(end, total);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(player->Position(), total);
    player->Close();
}

}  // namespace
