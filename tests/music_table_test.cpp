// The music table: its bytes read back as written, damaged tables refused with a reason, the
// measures the music values give at a music position, and the loudness followed with attack
// and release.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "tools/music/analysis.h"
#include "values/music.h"
#include "values/music_table.h"

namespace {

// Beats at 1.0, 1.5, 2.0, 2.5, 3.0 s; bars from beats 0 and 4; onsets at 1.0 and 1.25 s;
// one band; a second of levels at 100 steps a second, silent for the first half, full after.
MusicTable Sample() {
    MusicTable t;
    t.trackSize = 1234;
    t.trackCrc = 0xDEADBEEF;
    t.bpm = 120;
    t.beats = {1000000, 1500000, 2000000, 2500000, 3000000};
    t.bars = {0, 4};
    t.onsets = {1000000, 1250000};
    t.bands = 1;
    t.stepRate = 100;
    for (int i = 0; i < 100; i++) {
        t.levels.push_back(i < 50 ? 0 : 255);  // loudness
        t.levels.push_back(i < 50 ? 255 : 0);  // the band, the other way round
    }
    return t;
}

TEST(MusicTable, BytesReadBackAsWritten) {
    MusicTable t = Sample(), back;
    std::vector<uint8_t> bytes = mt_Bytes(t);
    std::string why;
    ASSERT_TRUE(mt_Parse(bytes.data(), bytes.size(), &back, &why)) << why;
    EXPECT_EQ(back.trackSize, t.trackSize);
    EXPECT_EQ(back.trackCrc, t.trackCrc);
    EXPECT_EQ(back.bpm, t.bpm);
    EXPECT_EQ(back.beats, t.beats);
    EXPECT_EQ(back.bars, t.bars);
    EXPECT_EQ(back.onsets, t.onsets);
    EXPECT_EQ(back.bands, t.bands);
    EXPECT_EQ(back.stepRate, t.stepRate);
    EXPECT_EQ(back.levels, t.levels);
    EXPECT_EQ(mt_Bytes(back), bytes);
}

TEST(MusicTable, DamagedTablesAreRefusedWithTheReason) {
    const size_t counts = 8 + 12, beatsAt = 40;
    auto put32 = [](std::vector<uint8_t> *b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) (*b)[at + i] = (uint8_t)(v >> (8 * i));
    };
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> *)> damage;
    } cases[] = {
        {"another mark", [](std::vector<uint8_t> *b) { (*b)[0] = 'X'; }},
        {"cut short", [](std::vector<uint8_t> *b) { b->pop_back(); }},
        {"a byte too many", [](std::vector<uint8_t> *b) { b->push_back(0); }},
        {"only the head's first bytes", [](std::vector<uint8_t> *b) { b->resize(10); }},
        {"beats past the limit", [&](std::vector<uint8_t> *b) { put32(b, counts, MT_MAX_BEATS + 1); }},
        {"more bars than beats", [&](std::vector<uint8_t> *b) { put32(b, counts + 4, 6); }},
        {"steps whose size overflows", [&](std::vector<uint8_t> *b) { put32(b, counts + 12, 0xFFFFFFFFu); }},
        {"nine bands", [&](std::vector<uint8_t> *b) { (*b)[counts + 16] = 9; }},
        {"no steps a second", [&](std::vector<uint8_t> *b) { (*b)[counts + 18] = 0, (*b)[counts + 19] = 0; }},
        {"beats that go back", [&](std::vector<uint8_t> *b) { put32(b, beatsAt + 4, 999999); }},
        {"a bar on no beat", [&](std::vector<uint8_t> *b) { put32(b, beatsAt + 5 * 4 + 4, 5); }},
        {"a tempo that is no number", [&](std::vector<uint8_t> *b) { put32(b, 16, 0x7FC00000u); }},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = mt_Bytes(Sample());
        c.damage(&bytes);
        MusicTable out;
        out.bpm = -7;
        std::string why;
        EXPECT_FALSE(mt_Parse(bytes.data(), bytes.size(), &out, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(out.bpm, -7) << c.what << ": the table given is left alone";
    }
}

TEST(MusicValue, MeasuresAtAMusicPosition) {
    MusicTable t = Sample();
    std::vector<float> loud = music_Follow(t, 0, 0, 0), band = music_Follow(t, 1, 0, 0);
    struct Case {
        int measure;
        double decay, seconds;
        float expect;
    } cases[] = {
        {MUSIC_BEAT_PHASE, 0, 1.25, 0.5f},
        {MUSIC_BEAT_PHASE, 0, 1.0, 0.0f},
        {MUSIC_BEAT_PHASE, 0, 0.75, 0.5f},  // before the first beat: its period carried back
        {MUSIC_BEAT_PHASE, 0, 3.25, 0.5f},  // after the last: carried on
        {MUSIC_BEATS, 0, 0.5, 0},
        {MUSIC_BEATS, 0, 1.0, 1},
        {MUSIC_BEATS, 0, 2.6, 4},
        {MUSIC_BAR_PHASE, 0, 1.75, 0.375f},  // half a beat into the bar's second beat of four
        {MUSIC_BAR_PHASE, 0, 0.5, 0},
        {MUSIC_BARS, 0, 2.9, 1},
        {MUSIC_BARS, 0, 3.0, 2},
        {MUSIC_BEAT_PULSE, 2, 1.25, (float)std::exp(-0.5)},
        {MUSIC_BEAT_PULSE, 2, 0.9, 0},
        {MUSIC_BEAT_PULSE, NAN, 1.25, 1},  // no decay that is a number: no fall
        {MUSIC_ONSET_PULSE, 4, 1.5, (float)std::exp(-1.0)},
        {MUSIC_LOUDNESS, 0, 0.25, 0},
        {MUSIC_LOUDNESS, 0, 0.75, 1},
        {MUSIC_BAND, 0, 0.25, 1},
        {MUSIC_LOUDNESS, 0, -1, 0},  // before the track
        {MUSIC_BEATS, 0, NAN, 0},
        {MUSIC_BEATS, 0, INFINITY, 0},
        {99, 0, 1.0, 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(music_Measure(t, loud, band, c.measure, c.decay, c.seconds), c.expect, 1e-5)
            << "measure " << c.measure << " at " << c.seconds << " s";
}

TEST(MusicValue, LoudnessRisesWithTheAttackAndFallsWithTheRelease) {
    MusicTable t = Sample();
    std::vector<float> level = music_Follow(t, 0, 0.05, 0.1);
    ASSERT_EQ(level.size(), 100u);
    // 5 steps (the attack) after the rise at step 50: 1 - 1/e of the way up.
    EXPECT_NEAR(level[54], 1 - std::exp(-1.0), 0.02);
    EXPECT_GT(level[99], 0.99f);
    std::vector<float> band = music_Follow(t, 1, 0.05, 0.1);
    EXPECT_GT(band[49], 0.99f);                          // ten attacks after the start: all the way up
    EXPECT_NEAR(band[59], std::exp(-1.0), 0.02);        // 10 steps (the release) after the fall
    EXPECT_TRUE(music_Follow(t, 2, 0, 0) == std::vector<float>(100, 0.0f));  // no such band
}

// Files that are no track to analyse fail with the reason, the table left alone.
TEST(MusicAnalysis, FilesThatAreNoTrackAreRefusedWithTheReason) {
    TempDir dir;
    fx_WriteFile(dir / "text.mp3", Bytes(4000, 'x'));
    fx_WriteFile(dir / "empty.mp3", Bytes());
    const struct {
        std::string path;
        const char *why;
    } cases[] = {
        {dir / "absent.mp3", "does not exist"},
        {dir / "text.mp3", ""},
        {dir / "empty.mp3", ""},
    };
    for (const auto &c : cases) {
        MusicTable table;
        table.bpm = 7;
        std::string why;
        EXPECT_FALSE(ana_Analyse(c.path, MusicOptions(), &table, &why)) << c.path;
        EXPECT_FALSE(why.empty()) << c.path;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(table.bpm, 7) << c.path;
    }
}

}  // namespace
