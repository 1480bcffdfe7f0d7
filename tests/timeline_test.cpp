// The demo's timeline: phase, scene and scene time at music positions and demo times, the
// scenes' starts and the whole length, against the running order's tables.
#include <gtest/gtest.h>

#include "program/picture.h"
#include "program/sequencer.h"
#include "program/timeline.h"

namespace {

// Positions are byte offsets into the music: 44100 samples a second times 2 channels times 2 bytes
// make 176400, so a position divided by BPS is a time in seconds.
const int BPS = 176400;  // 44.1 kHz stereo

TEST(Timeline, LengthsFollowThePicturesAndTheMusic) {
    EXPECT_DOUBLE_EQ(tml_TitleSeconds(), 460 / 50.0 + 4.0 + 64 / 20.0);
    EXPECT_DOUBLE_EQ(tml_EndSeconds(), 460 / 50.0);
    EXPECT_DOUBLE_EQ(tml_DemoSeconds(BPS), tml_TitleSeconds() + (double)SEQ_END_POSITION / BPS + tml_EndSeconds());
    // Halving the byte rate doubles the music's length, so the difference is one music length. The
    // title and the end picture cancel out because their lengths do not depend on the rate.
    EXPECT_DOUBLE_EQ(tml_DemoSeconds(BPS / 2) - tml_DemoSeconds(BPS), (double)SEQ_END_POSITION / BPS);
}

TEST(Timeline, SceneStartsAreTheTablesPositions) {
    EXPECT_EQ(tml_SceneStart('1', BPS), 11 * BPS);
    // A start is the first multiple of 4 strictly above the row's threshold: a threshold of 8 or
    // of 10 gives 12. At the threshold itself the old scene still runs.
    for (const SwitchRow &row : seq_SwitchTable) {
        int64_t start = tml_SceneStart(row.target, BPS);
        EXPECT_GT(start, row.threshold);
        EXPECT_LE(start, row.threshold + 4);
        EXPECT_EQ(start % 4, 0);
        EXPECT_EQ(tml_SceneAt(start), row.target);
        EXPECT_EQ(tml_SceneAt(row.threshold), row.scene);
    }
    EXPECT_EQ(tml_SceneStart('Q', BPS), -1);
}

TEST(Timeline, WhereTheDemoIs) {
    const double title = tml_TitleSeconds();
    const int64_t start5 = tml_SceneStart('5', BPS);
    // The intro row fixes the length of the black: 4 s into the music the intro is 3 s old, so the
    // black lasts 1 s.
    struct Case {
        const char *why;
        double time;  // demo time, or -1 to ask at the position
        int64_t position;
        DemoPhase phase;
        int scene;
        double phaseTime, sceneTime;
    } cases[] = {
        {"the title's first frame", 0, 0, DEMO_TITLE, 0, 0, 0},
        {"the title's fade", title - 0.5, 0, DEMO_TITLE, 0, title - 0.5, title - 0.5},
        {"the music's start", title, 0, DEMO_BLANK, 0, 0, 0},
        {"in the black", -1, BPS / 2, DEMO_BLANK, 0, 0.5, 0.5},
        {"in the intro", title + 4, 0, DEMO_INTRO, 0, 3, 3},
        {"the first scene's start", -1, 11 * BPS, DEMO_SCENES, '1', 0, 0},
        {"two seconds into scene 5 (speed 0.8)", -1, start5 + 2 * BPS, DEMO_SCENES, '5', 2, 1.6},
        {"just before scene 5", -1, start5 - 8, DEMO_SCENES, '4', -1, -1},
        {"the end picture", -1, SEQ_END_POSITION + BPS, DEMO_END, 0, 1, 1},
        {"after the end", tml_DemoSeconds(BPS) + 0.1, 0, DEMO_DONE, 0, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        DemoPoint at = c.time >= 0 ? tml_AtTime(c.time, BPS) : tml_AtPosition(c.position, BPS);
        EXPECT_EQ(at.phase, c.phase);
        EXPECT_EQ(at.scene, c.scene);
        if (c.phaseTime >= 0) {
            EXPECT_NEAR(at.phaseTime, c.phaseTime, 1e-5);
        }
        // A negative expectation leaves the time unchecked, as just before scene 5, where only
        // phase and scene count.
        if (c.sceneTime >= 0) {
            EXPECT_NEAR(at.sceneTime, c.sceneTime, 1e-5);
        }
    }
}

}  // namespace
