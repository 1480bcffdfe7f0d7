// Integral: the sum of a rate over the scene clock, on a virtual clock at the frame rates the
// demo meets, restarting with the scene, the same however often a frame asks it, and safe from
// rates that are no number.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/state.h"
#include "graph/factory.h"
#include "graph/plugin.h"
#include "platform/clock.h"
#include "support/script_fixture.h"

namespace {

int64_t virtualNanos = 0;
int64_t VirtualClock(void) { return virtualNanos; }

// The scene clock on a virtual clock that moves only when the test says.
struct ValuesIntegral : ::testing::Test {
    double savedStart = sceneStart, savedSpeed = sceneSpeed;
    void SetUp() override {
        clk_SetSource(VirtualClock);
        virtualNanos = 0;
        tim_Start();
        sceneSpeed = 1;
        sceneStart = 0;
    }
    void TearDown() override {
        clk_SetSource(nullptr);
        sceneStart = savedStart;
        sceneSpeed = savedSpeed;
    }
    static void At(double seconds) { virtualNanos = (int64_t)std::llround(seconds * 1e9); }
    // The scene starts again at the present moment.
    static void Restart() { sceneStart = tim_Seconds(); }
};

// Speed 1 up to 2 s, 3 after (the oscilator's step is 1 once t > 2): the angle 3t - 4 after.
const char *const STEPPED = "s\nstep: oscilator(fce=3,amp=2);\ni: integral(in=[1+2*step]);\n}\n";
double Stepped(double t) { return t <= 2 ? t : 2 + 3 * (t - 2); }

// Each frame's value lies within one frame's step of the exact sum: the trapezoid is exact where
// the speed holds, and across the step it is off by at most half the jump times the frame's
// time. Nor does it jump from frame to frame by more than the fastest speed moves it.
TEST_F(ValuesIntegral, SumsASteppedSpeedAtEveryFrameRate) {
    struct Case {
        int fps;
        std::vector<double> checks;  // the values at 1, 2.5, 4 and 5 s
    };
    std::vector<Case> cases = {{24, {}}, {60, {}}, {144, {}}};
    for (Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + " frames a second");
        ScriptFile script(STEPPED);
        PlugIn *integral = plg_Get(script.Load("s"), "i");
        const double step = 1.0 / c.fps;
        double last = 0;
        for (int frame = 1; frame <= 5 * c.fps; frame++) {
            double t = frame * step;
            At(t);
            double got = integral->GetValue();
            EXPECT_NEAR(got, Stepped(t), 1.0 * step + 1e-4) << "at " << t << " s";
            EXPECT_LE(std::fabs(got - last), 3 * step + 1e-4) << "a jump at " << t << " s";
            last = got;
            for (double check : {1.0, 2.5, 4.0, 5.0})
                if (frame == (int)std::lround(check * c.fps)) c.checks.push_back(got);
        }
    }
    // The three rates land within one frame of the slowest rate of each other.
    for (size_t i = 0; i < 4; i++) {
        EXPECT_NEAR(cases[0].checks[i], cases[1].checks[i], 3.0 / 24) << i;
        EXPECT_NEAR(cases[0].checks[i], cases[2].checks[i], 3.0 / 24) << i;
        EXPECT_NEAR(cases[1].checks[i], cases[2].checks[i], 3.0 / 24) << i;
    }
}

TEST_F(ValuesIntegral, StartsAgainAtZeroWithTheScene) {
    ScriptFile script("s\ni: integral(in=2);\nfree: integral();\n}\n");
    PlugInEntry *list = script.Load("s");
    PlugIn *integral = plg_Get(list, "i"), *free = plg_Get(list, "free");
    for (double t : {0.0, 0.5, 1.5, 3.0}) {
        At(t);
        EXPECT_NEAR(integral->GetValue(), 2 * t, 1e-6) << t;
        EXPECT_NEAR(free->GetValue(), t, 1e-6) << "no in: it counts seconds";
    }
    At(3.25);
    Restart();
    EXPECT_EQ(integral->GetValue(), 0.0f) << "the scene's first frame";
    At(3.75);
    EXPECT_NEAR(integral->GetValue(), 1.0, 1e-6);
    At(4.0);
    Restart();
    At(4.1);
    EXPECT_NEAR(integral->GetValue(), 0.2, 1e-6) << "a restart seen one frame late counts from 0";
}

// A frame that asks twice (two parameters naming one shared integral) adds its step once.
TEST_F(ValuesIntegral, AskedTwiceInAFrameItAddsOnce) {
    ScriptFile script("s\ni= integral(in=3);\n}\n");
    PlugIn *integral = plg_Get(script.Load("s"), "i");
    for (int frame = 1; frame <= 10; frame++) {
        At(frame * 0.1);
        float first = integral->GetValue();
        EXPECT_EQ(integral->GetValue(), first);
    }
    EXPECT_NEAR(integral->GetValue(), 3.0, 1e-5);
}

// A rate that is no number adds nothing, and the sum goes on from where it was; the rate is
// asked on every request.
TEST_F(ValuesIntegral, RatesThatAreNoNumberAddNothing) {
    ScriptFile script("s\ni: integral(in=R);\nR: c;\n}\n");
    PlugInEntry *list = script.Load("s");
    std::string log;
    const float nan = std::nanf(""), inf = INFINITY;
    sc_Share(list, "R", new LoggingValue("R", &log, {1, 1, nan, inf, -inf, 1, 1}));
    PlugIn *integral = plg_Get(list, "i");
    const float expect[] = {1, 2, 2.5f, 2.5f, 2.5f, 3, 4};
    for (int frame = 1; frame <= 7; frame++) {
        At(frame);
        EXPECT_FLOAT_EQ(integral->GetValue(), expect[frame - 1]) << "frame " << frame;
    }
    EXPECT_EQ(log, "RRRRRRR");
}

}  // namespace
