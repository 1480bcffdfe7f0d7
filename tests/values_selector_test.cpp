// Selector: the four modes with key hits and wrapping, the time table with its strict
// comparison, requests of the selected input only, and the construction failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/state.h"
#include "graph/factory.h"
#include "graph/plugin.h"
#include "support/script_fixture.h"
#include "values/selector.h"

namespace {

// The hits are global state shared with other tests, so they are cleared before and after each
// test here.
struct ValuesSelectorKeys : ::testing::Test {
    void SetUp() override { memset(keyHit, 0, sizeof keyHit); }
    void TearDown() override { memset(keyHit, 0, sizeof keyHit); }
};

// The values v1=10, v2=20, v3=30 selected over a run of frames: '.' no key, else that key.
std::string Play(const std::string &params, const char *hits) {
    // One selector serves the whole string of hits, so a selection carries over from frame to
    // frame.
    ScriptFile script("s\nsel: selector(num=3,v1=10,v2=20,v3=30," + params + ");\n}\n");
    PlugIn *selector = plg_Get(script.Load("s"), "sel");
    std::string out;
    for (const char *h = hits; *h; h++) {
        memset(keyHit, 0, sizeof keyHit);
        if (*h != '.') keyHit[(unsigned char)*h] = 1;
        // The values are 10, 20 and 30, so dividing by ten writes the number of the selected input
        // as one digit.
        out += std::to_string((int)selector->GetValue() / 10);
    }
    return out;
}

TEST_F(ValuesSelectorKeys, ModesSwitchAndWrap) {
    // Selection starts at input 1. In mode 0 four hits of + go 2, 3, 1, 2, which reads 2312. In
    // mode 1 the space first resets to input 1 and then, being k2= as code 32, selects input 2, so
    // the second digit is 2 and not 1.
    struct Case { const char *why, *params, *hits, *expect; } cases[] = {
        {"mode 0: dec from the first wraps to the last", "type=0,inc='+,dec='-", "-", "3"},
        {"mode 0: inc from the last wraps to the first", "type=0,inc='+,dec='-", "++++", "2312"},
        {"mode 0: space goes back to the first", "type=0,inc='+,dec='-", "++ .", "2311"},
        {"mode 0: same key for both leaves it", "type=0,inc='x,dec='x", "xxx", "111"},
        {"mode 0: numeric key codes", "type=0,inc=43,dec=45", "+-", "21"},
        {"mode 1: each input's key", "type=1,k1='a,k2='b,k3='c", "cab.", "3122"},
        {"mode 1: space as a key resets then selects", "type=1,k1='a,k2=32,k3='c", "c ", "32"},
        {"mode 1: absent key is never hit", "type=1,k2='b", "..b", "112"},
        {"mode 2: one key cycles", "type=2,key='n", "nnn.", "2311"},
        {"mode 2: space resets", "type=2,key='n", "nn n", "2312"},
    };
    for (const auto &c : cases) EXPECT_EQ(Play(c.params, c.hits), c.expect) << c.why;
}

TEST_F(ValuesSelectorKeys, TimeTableTakesTheLastPassedTime) {
    // The whole table is scanned and the last entry whose time lies strictly below the clock wins.
    // At 12 with times 10, 5 and 20, entries 1 and 2 have both passed and entry 2 is taken,
    // although 10 is the later time.
    struct Case { const char *why, *params; const char *hits, *expect; } cases[] = {
        {"between 5 and 10", "type=3,t1=0,t2=5,t3=10,time=7", ".", "2"},
        {"exactly 5 is not passed", "type=3,t1=0,t2=5,t3=10,time=5", ".", "1"},
        {"nothing passed keeps the start", "type=3,t1=0,t2=5,t3=10,time=-1", ".", "1"},
        {"table order, not time order", "type=3,t1=10,t2=5,t3=20,time=12", ".", "2"},
        {"space has no effect", "type=3,t1=0,t2=5,t3=10,time=11", ". ", "33"},
    };
    for (const auto &c : cases) EXPECT_EQ(Play(c.params, c.hits), c.expect) << c.why;
}

TEST_F(ValuesSelectorKeys, OnlyTheSelectedInputIsRequested) {
    // v3= is left out on purpose, to see what a selected but absent input gives.
    ScriptFile script("s\nsel: selector(num=3,type=3,t1=-1,t2=5,t3=10,time=T,v1=A,v2=B);\n"
                      "T: c;\nA: c;\nB: c;\n}\n");
    PlugInEntry *list = script.Load("s");
    std::string log;
    // One request of the selector asks T three times, once per entry, so the answers come in
    // groups of three: 0 passes only t1=-1, 6 also passes t2=5, and 11 passes t3=10. A change in
    // how often time is asked would shift the groups.
    sc_Share(list, "T", new LoggingValue("T", &log, {0, 0, 0, 6, 6, 6, 11}));
    sc_Share(list, "A", new LoggingValue("A", &log, {1}));
    sc_Share(list, "B", new LoggingValue("B", &log, {2}));
    PlugIn *selector = plg_Get(list, "sel");
    EXPECT_EQ(log, "") << "time is not requested at construction";
    EXPECT_EQ(selector->GetValue(), 1.0f);
    // The scan does not stop at the first entry that has not passed: T is asked for t3 as well,
    // though t2=5 already lies ahead of 0.
    EXPECT_EQ(log, "TTTA") << "time once per table entry, then the selected input";
    log.clear();
    EXPECT_EQ(selector->GetValue(), 2.0f);
    EXPECT_EQ(log, "TTTB");
    log.clear();
    EXPECT_EQ(selector->GetValue(), 0.0f) << "a missing v3= reads 0";
    EXPECT_EQ(log, "TTT");
}

TEST(ValuesSelector, TypeIsRequestedOnceAtConstruction) {
    ScriptFile script("s\nsel: selector(num=2,type=M,v1=1,v2=2);\nM: c;\n}\n");
    PlugInEntry *list = script.Load("s");
    std::string log;
    // A second request would answer 9, which is no valid type. The log staying at one M shows that
    // the mode is fixed when the selector is built. A fraction such as 2.5 is accepted.
    sc_Share(list, "M", new LoggingValue("M", &log, {2.5f, 9}));
    PlugIn *selector = plg_Get(list, "sel");
    EXPECT_EQ(log, "M");
    selector->GetValue();
    EXPECT_EQ(log, "M");
}

TEST(ValuesSelector, ConstructionFailures) {
    // num= is checked before type=: type=4 alone reports the number of streams, since num=
    // defaults to less than 2, and only with num=2 does the type's own message appear. Key codes
    // are checked at construction too, for the keys of the chosen mode.
    struct Case { const char *params, *message; } cases[] = {
        {"num=1", "number of forked streams must be grater then 1"},
        {"type=4", "number of forked streams must be grater then 1"},
        {"num=2,type=4", "unknown type"},
        {"num=2,type=-1", "unknown type"},
        {"num=2,type=0,inc=256", "scan code out of range"},
        {"num=2,type=1,k2=-1", "scan code out of range"},
        {"num=2,type=2,key=300", "scan code out of range"},
        {"num=5000", "number of forked streams above 4096"},
    };
    for (const auto &c : cases) {
        ScriptFile script(std::string("s\nsel: selector(") + c.params + ");\n}\n");
        PlugInEntry *list = script.Load("s");
        // A failure ends the process, so only the building runs in a child, whose exit code and
        // output are then compared.
        ChildResult r = sc_InChild([&] { plg_Get(list, "sel"); });
        EXPECT_EQ(r.code, 1) << c.params;
        EXPECT_EQ(r.out, std::string("\n\n-> Error: ") + c.message + " !\n") << c.params;
    }
}

}  // namespace
