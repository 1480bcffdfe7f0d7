// Key: steps on key hits, clamping to bounds that are asked anew, the space-bar reset, key codes
// written as quoted characters or numbers, and the out-of-range code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/state.h"
#include "graph/factory.h"
#include "graph/plugin.h"
#include "support/script_fixture.h"
#include "values/key.h"

namespace {

// keyHit is global, so it is cleared on both sides of a test: a hit left set would move values in
// whatever test runs next.
struct ValuesKeyHits : ::testing::Test {
    void SetUp() override { memset(keyHit, 0, sizeof keyHit); }
    void TearDown() override { memset(keyHit, 0, sizeof keyHit); }
    // Requests the value once per character of hits: '.' no key, any other character that key.
    static std::string Play(PlugIn *key, const char *hits) {
        std::string out;
        for (const char *h = hits; *h; h++) {
            // Clearing before each request makes a character a hit of one frame only; otherwise
            // the earlier keys of the string would still count as hit.
            memset(keyHit, 0, sizeof keyHit);
            // The cast keeps the index from going negative for characters above 127 where char is
            // signed.
            if (*h != '.') keyHit[(unsigned char)*h] = 1;
            char value[32];
            snprintf(value, sizeof value, "%s%g", out.empty() ? "" : " ", key->GetValue());
            out += value;
        }
        return out;
    }
};

TEST_F(ValuesKeyHits, StepsClampsAndResets) {
    // Traced for the space row: from 0.5, two hits of a give 0.75 and 1, space returns to 0.5, a
    // gives 0.75 and space 0.5 again. With min=1 and max=0 the result is 1, so the lower bound has
    // the last word.
    struct Case { const char *why, *params, *hits, *expect; } cases[] = {
        {"no parameters: 0 to 1, no key moves it", "", "..a ", "0 0 0 0"},
        {"quoted inc, no dec", "inc='a,step=0.25", "aaa.b", "0.25 0.5 0.75 0.75 0.75"},
        {"numeric inc is the same key", "inc=97,dec=98,step=0.5", "aab", "0.5 1 0.5"},
        {"capital letter is another key", "inc='A,step=0.5", "aA", "0 0.5"},
        {"raising stops at max", "inc='+,max=2,step=1", "+++", "1 2 2"},
        {"lowering stops at min", "dec='-,min=-1,start=0.5,step=1", "---", "-0.5 -1 -1"},
        {"min above max settles on min", "min=1,max=0", "..", "1 1"},
        {"same inc and dec: unchanged", "inc='x,dec='x,start=0.5,step=0.25", "xx", "0.5 0.5"},
        {"space resets to start before the step", "inc='a,start=0.5,step=0.25", "aa a ", "0.75 1 0.5 0.75 0.5"},
        {"the reset is clamped too", "start=5,max=2", ". ", "2 2"},
    };
    for (const auto &c : cases) {
        ScriptFile script(std::string("s\nk: key(") + c.params + ");\n}\n");
        PlugIn *key = plg_Get(script.Load("s"), "k");
        EXPECT_EQ(Play(key, c.hits), c.expect) << c.why;
    }
}

// There is no memory of the frame: one hit left set over three requests steps three times, 0 to 3.
// max=10 is there because the default bound of 1 would hide this.
TEST_F(ValuesKeyHits, EveryRequestAppliesTheHit) {
    ScriptFile script("s\nk: key(inc='a,max=10,step=1);\n}\n");
    PlugIn *key = plg_Get(script.Load("s"), "k");
    keyHit[(int)'a'] = 1;
    key->GetValue();
    key->GetValue();
    EXPECT_EQ(key->GetValue(), 3.0f);
}

TEST_F(ValuesKeyHits, InputsAreRequestedInTheirOrder) {
    // The parameters are written in another order than they are requested, so the log cannot match
    // merely by following the script text.
    ScriptFile script("s\nk: key(min=L,start=S,max=H,step=D,inc='a);\nL: c;\nS: c;\nH: c;\nD: c;\n}\n");
    PlugInEntry *list = script.Load("s");
    std::string log;
    sc_Share(list, "L", new LoggingValue("L", &log, {0}));
    sc_Share(list, "S", new LoggingValue("S", &log, {0.5f}));
    sc_Share(list, "H", new LoggingValue("H", &log, {1, 1, 0.6f}));
    sc_Share(list, "D", new LoggingValue("D", &log, {0.25f}));
    PlugIn *key = plg_Get(list, "k");
    EXPECT_EQ(log, "S") << "start once at construction";
    log.clear();
    EXPECT_EQ(key->GetValue(), 0.5f);
    // The upper bound is asked first, then the lower one, then the step, which is requested even
    // when no key is hit. The start is asked again only when space is hit, after the other three.
    EXPECT_EQ(log, "HLD");
    log.clear();
    keyHit[(int)' '] = 1;
    EXPECT_EQ(key->GetValue(), 0.5f);
    EXPECT_EQ(log, "HLDS");
    keyHit[(int)' '] = 0;
    keyHit[(int)'a'] = 1;
    // The third request to H answers 0.6, so 0.5 + 0.25 = 0.75 is cut to 0.6.
    EXPECT_EQ(key->GetValue(), 0.6f) << "a changing bound clamps anew";
    keyHit[(int)'a'] = 0;
    EXPECT_EQ(key->GetValue(), 0.6f) << "and the clamped value was stored";
}

TEST(ValuesKey, CodeOutOfRangeEndsTheBuild) {
    for (const char *params : {"inc=256", "inc=-1", "dec=1000", "dec=[0-2]"}) {
        ScriptFile script(std::string("s\nk: key(") + params + ");\n}\n");
        PlugInEntry *list = script.Load("s");
        // The error ends the process, so the build runs in a child and the test reads its exit
        // code and output. Loading stays outside because the code is checked only when the plug-in
        // is built.
        ChildResult r = sc_InChild([&] { plg_Get(list, "k"); });
        EXPECT_EQ(r.code, 1) << params;
        EXPECT_EQ(r.out, "\n\n-> Error: scan code out of range !\n") << params;
    }
}

}  // namespace
