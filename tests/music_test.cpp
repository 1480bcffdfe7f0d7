// Music: the start-up failures with their messages, closing twice, and the real decoder and
// device (SDL's silent dummy driver) counting bytes of 16-bit PCM in real time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "driver/music.h"
#include "support/fakes.h"
#include "support/fixtures.h"
#include "support/script_fixture.h"

namespace {

TEST(Music, StartUpFailuresShowTheirMessageAndEndWithCodeZero) {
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
        EXPECT_EQ(child.code, 0);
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

// Writes a 16-bit stereo WAV of a tone and encodes it with lame.
std::string MakeMp3(const TempDir &dir, double seconds) {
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
        int16_t s = (int16_t)(8000 * sin(i * 2 * M_PI * 440 / rate));
        put(44 + i * 4, (uint16_t)s, 2), put(46 + i * 4, (uint16_t)s, 2);
    }
    fx_WriteFile(dir / "t.wav", wav);
    std::string mp3 = dir / "t.mp3";
    EXPECT_EQ(fx_Run("lame --quiet -b 128 " + (dir / "t.wav") + " " + mp3), 0);
    return mp3;
}

TEST(AudioDevice, DummyDevicePlaysInRealTime) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TempDir dir;
    std::string mp3 = MakeMp3(dir, 3.0);
    AudioPlayer *player = aud_DevicePlayer();
    ASSERT_EQ(player->Open(mp3.c_str()), AUDIO_OK);
    EXPECT_EQ(player->Position(), 0);
    auto start = std::chrono::steady_clock::now();
    player->Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int64_t a = player->Position();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int64_t b = player->Position();
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    player->Close();
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_NEAR((double)b, elapsed * 176400, 176400 * 0.15);  // bytes of 44.1 kHz stereo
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

}  // namespace
