// Still pictures: the dimming rows of the title reveal and the end cover, and the timing of the
// reveal, hold and palette fade, on a fake clock. (Escape during a picture: player_test.)
#include <gtest/gtest.h>

#include <cstring>

#include "program/picture.h"
#include "support/fakes.h"

namespace {

// Runs a picture to its end as the player does: every frame shown, the hold waited.
void Play(int mode, const IndexedImage *picture, IndexedImage *frame, const Palette *palette) {
    PictureRun run;
    pic_Begin(&run, mode, picture, frame, palette);
    for (PicStep step; (step = pic_Step(&run)) != PIC_DONE;) {
        if (step == PIC_FRAME)
            gfx_Present();
        else
            gfx_Wait(run.holdLeft);
    }
}

struct PictureFixture : ::testing::Test {
    IndexedImage *picture = img_Create(640, 480);
    IndexedImage *frame = img_Create(640, 480);
    Palette palette;
    void SetUp() override {
        memset(picture->pixels, 255, 640 * 480);
        for (int i = 0; i < 768; i++) palette.rgb[i] = 63;
    }
    void TearDown() override {
        img_Destroy(picture);
        img_Destroy(frame);
    }
};

TEST_F(PictureFixture, DimLowersRowsByTheirDistanceToTheLimits) {
    struct Case { int upper, lower, row, expect; } cases[] = {
        {460, 0, 0, 0},        // 460 rows above the limit: fully dark
        {460, 0, 229, 24},     // 255 - 231
        {460, 0, 230, 25},     // lower band: 255 - min(230, 255)
        {460, 0, 479, 0},
        {0, 460, 229, 255},    // mode 0's first frame: upper band untouched
        {0, 460, 460, 255},
        {0, 460, 461, 254},
        {0, 460, 479, 236},    // lowered by 19
        {100, 300, 99, 254},
        {100, 300, 100, 255},
        {100, 300, 301, 254},
    };
    for (const Case &c : cases) {
        pic_Dim(picture, frame, c.upper, c.lower);
        EXPECT_EQ(frame->pixels[c.row * 640 + 17], c.expect) << c.upper << " " << c.lower << " row " << c.row;
    }
    picture->pixels[10 * 640] = 7;
    pic_Dim(picture, frame, 20, 479);
    EXPECT_EQ(frame->pixels[10 * 640], 0);  // never below 0
}

TEST_F(PictureFixture, RevealHoldAndFadeRunInOrder) {
    FakeClock clock(0.004);
    ShowSink sink;
    sink.clock = &clock;
    Play(1, picture, frame, &palette);
    ASSERT_GT(sink.frames.size(), 100u);
    // The first frame writes the palette at level 0 and shows the starting limits.
    EXPECT_TRUE(sink.frames[0].paletteWritten);
    EXPECT_EQ(sink.frames[0].paletteFirst, 63);
    EXPECT_EQ(sink.frames[0].column[229], 24);
    EXPECT_EQ(sink.frames[0].column[0], 0);
    size_t fadeStart = 1;
    while (fadeStart < sink.frames.size() && !sink.frames[fadeStart].paletteWritten) fadeStart++;
    ASSERT_LT(fadeStart, sink.frames.size());
    // The reveal lasts 9.2 s; the hold 4 s shows nothing; then the fade starts at level 0.
    double revealEnd = sink.frames[fadeStart - 1].time, fadeBegin = sink.frames[fadeStart].time;
    EXPECT_NEAR(revealEnd - sink.frames[0].time, 9.2, 0.05);
    EXPECT_NEAR(fadeBegin - revealEnd, 4.0, 0.05);
    EXPECT_EQ(sink.frames[fadeStart].paletteFirst, 63);
    // The last reveal pass used a lower limit below 460: the bottom rows stay lowered.
    const ShownFrame &last = sink.frames[fadeStart - 1];
    EXPECT_LT(last.column[479], 255);
    EXPECT_EQ(last.column[300], 255);
    // Every fade frame writes the palette, darker and darker, the last one black.
    int previous = 64;
    for (size_t i = fadeStart; i < sink.frames.size(); i++) {
        EXPECT_TRUE(sink.frames[i].paletteWritten);
        EXPECT_LE(sink.frames[i].paletteFirst, previous);
        previous = sink.frames[i].paletteFirst;
    }
    EXPECT_EQ(previous, 0);
    EXPECT_NEAR(sink.frames.back().time - fadeBegin, 3.2, 0.05);
}

TEST_F(PictureFixture, CoverNeverWritesThePaletteAndLasts9Point2Seconds) {
    FakeClock clock(0.004);
    ShowSink sink;
    sink.clock = &clock;
    Play(0, picture, frame, &palette);
    for (const ShownFrame &f : sink.frames) ASSERT_FALSE(f.paletteWritten);
    EXPECT_EQ(sink.frames[0].column[461], 254);
    EXPECT_EQ(sink.frames[0].column[479], 236);
    EXPECT_NEAR(sink.frames.back().time - sink.frames[0].time, 9.2, 0.05);
}

}  // namespace
