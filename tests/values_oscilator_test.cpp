// Oscilator: the five functions on a fixed time input, the scene clock when time is 0 or less,
// the order of its input requests, and the unsupported function found at request time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/state.h"
#include "graph/factory.h"
#include "graph/plugin.h"
#include "support/script_fixture.h"
#include "values/oscilator.h"

namespace {

float Evaluate(const std::string &params) {
    ScriptFile script("s\no: oscilator(" + params + ");\n}\n");
    return plg_Get(script.Load("s"), "o")->GetValue();
}

TEST(ValuesOscilator, FunctionsOnAFixedTime) {
    struct Case { const char *params; float expect; } cases[] = {
        // sawtooth: A F (t - q/F) + P, add unused
        {"fce=0,time=2.25", 0.25f},
        {"fce=0,time=1.5,freq=2", 0.0f},
        {"fce=0,time=0.25,amp=2,phase=1,add=100", 1.5f},
        {"fce=0,time=1.75,freq=0.5,amp=4", 3.5f},
        // sine: A sin(2 pi F t + P) + D
        {"fce=1,time=0.25,amp=2,add=0.5", 2.5f},
        {"fce=1,time=0.5,phase=1.5707963", -1.0f},
        {"time=0.125,freq=2", 1.0f},  // fce defaults to 1
        // square: D + A when the sine is positive, else D - A; a sine of exactly 0 gives D - A
        {"fce=2,time=0.25,amp=3,add=1", 4.0f},
        {"fce=2,time=0.75,amp=3,add=1", -2.0f},
        {"fce=2,time=1,freq=0,amp=3,add=1", -2.0f},
        // step: 1 when t > A
        {"fce=3,time=2,amp=2", 0.0f},
        {"fce=3,time=2.001,amp=2", 1.0f},
        // linear: t F + P, add unused
        {"fce=4,time=2,freq=3,phase=1,add=9", 7.0f},
        // the code is truncated toward zero
        {"fce=4.99,time=2", 2.0f},
        {"fce=1.9,time=0.25", 1.0f},
        {"fce=-0.5,time=0.5", 0.5f},
    };
    for (const auto &c : cases) EXPECT_NEAR(Evaluate(c.params), c.expect, 1e-5) << c.params;
}

struct SceneClock : ::testing::Test {
    double savedStart = sceneStart, savedSpeed = sceneSpeed;
    void TearDown() override {
        sceneStart = savedStart;
        sceneSpeed = savedSpeed;
    }
};

TEST_F(SceneClock, TimeOfZeroOrLessReadsTheSceneClock) {
    tim_Start();
    sceneSpeed = 0.0;  // the scene clock stands at exactly 0
    for (const char *params : {"fce=4,phase=5", "fce=4,phase=5,time=0", "fce=4,phase=5,time=-3"}) {
        EXPECT_EQ(Evaluate(params), 5.0f) << params;
    }
    EXPECT_NEAR(Evaluate(""), 0.0f, 1e-6) << "no parameters: sin(2 pi scene time)";
    sceneStart = tim_Seconds() + 1000.0;
    sceneSpeed = -1.0;  // a clock running backwards from 1000 s
    EXPECT_NEAR(Evaluate("fce=4"), 1000.0f, 1.0f);
    EXPECT_EQ(Evaluate("fce=4,time=0.5"), 0.5f) << "a positive time is used unchanged";
}

TEST(ValuesOscilator, InputsAreLookedUpInDeclarationOrder) {
    ScriptFile script("s\no: oscilator(time=6,phase=5,freq=4,add=3,amp=2,fce=1);\n}\n");
    PlugInEntry *list = script.Load("s");
    plg_Get(list, "o");
    std::string order;
    for (PlugIn *p = sc_Find(list, "o")->inputs; p; p = p->next) {
        order = std::to_string((int)p->GetValue()) + order;  // the chain is newest first
    }
    EXPECT_EQ(order, "123456") << "fce, amp, add, freq, phase, time";
}

TEST(ValuesOscilator, EveryInputIsRequestedOnceInRequestOrder) {
    for (const char *code : {"0", "1", "2", "3", "4"}) {
        ScriptFile script("s\no: oscilator(fce=F,amp=A,add=D,freq=Q,phase=P,time=T);\n"
                          "F: c;\nA: c;\nD: c;\nQ: c;\nP: c;\nT: c;\n}\n");
        PlugInEntry *list = script.Load("s");
        std::string log;
        sc_Share(list, "F", new LoggingValue("F", &log, {std::stof(code)}));
        for (const char *name : {"A", "D", "Q", "P"}) sc_Share(list, name, new LoggingValue(name, &log, {1}));
        sc_Share(list, "T", new LoggingValue("T", &log, {0.5f}));
        PlugIn *o = plg_Get(list, "o");
        EXPECT_EQ(log, "") << "nothing is requested at construction";
        o->GetValue();
        o->GetValue();
        EXPECT_EQ(log, "FADTQPFADTQP") << "code " << code;
    }
}

TEST(ValuesOscilator, UnsupportedFunctionFailsAtTheRequest) {
    for (const char *fce : {"5", "-1", "-1e9", "1e20"}) {
        ScriptFile script(std::string("s\no: oscilator(time=1,fce=") + fce + ");\n}\n");
        PlugInEntry *list = script.Load("s");
        ChildResult built = sc_InChild([&] { plg_Get(list, "o"); });
        EXPECT_EQ(built.code, 99) << "construction succeeds for " << fce;
        EXPECT_EQ(built.out, "");
        ChildResult asked = sc_InChild([&] { plg_Get(list, "o")->GetValue(); });
        EXPECT_EQ(asked.code, 1) << fce;
        EXPECT_EQ(asked.out, "\n\n-> Error: unsupported function !\n") << fce;
    }
}

TEST(ValuesOscilator, CodeLeavingTheRangeLaterFailsThen) {
    ScriptFile script("s\no: oscilator(fce=F,time=1);\nF: c;\n}\n");
    PlugInEntry *list = script.Load("s");
    sc_Share(list, "F", new LoggingValue("F", nullptr, {4, 4, 7}));
    ChildResult r = sc_InChild([&] {
        PlugIn *o = plg_Get(list, "o");
        printf("%g %g ", o->GetValue(), o->GetValue());
        o->GetValue();
    });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "1 1 \n\n-> Error: unsupported function !\n");
}

}  // namespace

namespace {

TEST(ValuesOscilator, ValueThatAsksItselfFailsInsteadOfOverflowing) {
    for (const char *scene : {"s\no = oscilator(amp=o,time=1);\n}\n",
                              "s\no = oscilator(add=c,time=1);\nc = oscilator(phase=[o+1],time=1);\n}\n"}) {
        ScriptFile script(scene);
        PlugInEntry *list = script.Load("s");
        ChildResult r = sc_InChild([&] { plg_Get(list, "o")->GetValue(); });
        EXPECT_EQ(r.code, 1) << scene;
        EXPECT_EQ(r.out, "\n\n-> Error: value requests nested too deep !\n") << scene;
    }
}

TEST(ValuesOscilator, NestingBelowTheLimitIsServed) {
    // A chain of 100 oscilators, each adding 1 to the next one's value.
    std::string scene = "s\n";
    for (int i = 0; i < 100; i++) {
        scene += "o" + std::to_string(i) + ": oscilator(fce=1,freq=0,amp=0,time=1,add=[o" +
                 std::to_string(i + 1) + "+1]);\n";
    }
    scene += "o100: constant(k=0.5);\n}\n";
    ScriptFile script(scene);
    EXPECT_EQ(plg_Get(script.Load("s"), "o0")->GetValue(), 100.5f);
}

}  // namespace
