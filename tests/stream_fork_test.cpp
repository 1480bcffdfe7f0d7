// Fork: the four switching modes with key hits, the reset key and wrapping, the time table,
// key parameters, and the construction failures.
#include <gtest/gtest.h>

#include <cmath>

#include "support/stream_scene.h"

namespace {

// Drives a fork over three probe streams and reads from the request log which one it passed the
// call to. Fork3 builds the scene and Frame plays one frame with at most one key hit. The
// selection lives in the fork between frames, so the order of Frame calls matters and each table
// case builds a new scene. The remaining tests cover when the type is asked and which parameters
// end the program.
class ForkStream : public StreamScene {
protected:
    RequestLog log;
    ProbeValue *time = nullptr;

    // A fork over three probe streams s1..s3; params is the rest of its parameter list.
    PlugIn *Fork3(const std::string &params) {
        Build({"a = constant();", "b = constant();", "c = constant();", "t = constant();",
               "out = fork(num=3,s1=a,s2=b,s3=c,time=t," + params + ");"});
        Stand("a", new ProbeStream(&log, "s1", 1));
        Stand("b", new ProbeStream(&log, "s2", 2));
        Stand("c", new ProbeStream(&log, "s3", 3));
        // Gets no log, so that asking the time does not add an entry to the single one Frame
        // expects.
        time = Stand("t", new ProbeValue(nullptr, "time", 0));
        return Get("out");
    }

    // The input chosen for a frame in which key (0: none) was hit.
    int Frame(PlugIn *fork, int key) {
        // Hits from the previous frame must go first, or one key press would count again in later
        // frames.
        memset(keyHit, 0, sizeof keyHit);
        if (key) keyHit[key] = 1;
        log.clear();
        fork->GetStream(2, 2);
        EXPECT_EQ(log.size(), 1u) << "only the selected input is asked";
        // The second character of an entry such as "s2 2x2" is the input number, which works for
        // one-digit names only.
        return log.empty() ? 0 : log[0][1] - '0';
    }
};

struct KeyCase {
    const char *why;
    const char *params;
    std::vector<int> keys;      // one frame each
    std::vector<int> selected;  // 1-based input after each frame
};

TEST_F(ForkStream, KeyModesSwitchAndWrap) {
    // Forks start at input 1. In the first case '-' wraps 1 to 3, '+' wraps 3 to 1, the next '+'
    // gives 2, and a frame without a key keeps 2. With one key for both directions the two steps
    // cancel out. In "the last match wins" '1 is code 49, so k1 and k2 both match.
    const KeyCase cases[] = {
        {"mode 0: dec from the first wraps to the last", "type=0,inc='+,dec='-", {'-', '+', '+', 0}, {3, 1, 2, 2}},
        {"mode 0: inc from the last wraps to the first", "type=0,inc='+,dec='-", {'+', '+', '+'}, {2, 3, 1}},
        {"mode 0: the space bar goes back to the first", "type=0,inc='+,dec='-", {'+', '+', ' '}, {2, 3, 1}},
        {"mode 0: same key for both changes nothing", "type=0,inc='x,dec='x", {'x', 'x'}, {1, 1}},
        {"mode 1: each input its key", "type=1,k1='a,k2='b,k3='c", {'c', 'a', 'b', 0, 'q'}, {3, 1, 2, 2, 2}},
        {"mode 1: the last match wins", "type=1,k1='1,k2=49,k3='c", {'1'}, {2}},
        {"mode 1: space resets, then selects its input", "type=1,k1='a,k2=32,k3='c", {'c', ' '}, {3, 2}},
        {"mode 2: one key cycles", "type=2,key='n", {'n', 'n', 'n', 'm'}, {2, 3, 1, 1}},
        {"mode 2: absent key is never hit", "type=2", {'n', 0}, {1, 1}},
    };
    for (const KeyCase &c : cases) {
        PlugIn *fork = Fork3(c.params);
        std::vector<int> got;
        for (int key : c.keys) got.push_back(Frame(fork, key));
        EXPECT_EQ(got, c.selected) << c.why;
        lst_Free(list);
        list = nullptr;
    }
}

TEST_F(ForkStream, TimeTableSelectsTheLastPassed) {
    // The last entry in the table whose time has passed wins, even if an earlier one has a later
    // time: at 12 both 10 and 5 have passed, so input 2 is chosen. Comparisons with NAN are false,
    // so expecting 3 fixes the form of the test: written as time > t, it would pass no entry and
    // give 1.
    struct { const char *why; const char *times; float time; int selected; } cases[] = {
        {"between the second and third", "t1=0,t2=5,t3=10", 7, 2},
        {"exactly at a switching time is not past it", "t1=0,t2=5,t3=10", 5, 1},
        {"before every time keeps the first", "t1=0,t2=5,t3=10", -1, 1},
        {"past all", "t1=0,t2=5,t3=10", 11, 3},
        {"table order, not time order", "t1=10,t2=5,t3=20", 12, 2},
        {"not a number passes every time", "t1=0,t2=5,t3=10", NAN, 3},
    };
    for (auto &c : cases) {
        PlugIn *fork = Fork3(std::string("type=3,") + c.times);
        time->value = c.time;
        EXPECT_EQ(Frame(fork, 0), c.selected) << c.why;
        lst_Free(list);
        list = nullptr;
    }
}

TEST_F(ForkStream, SpaceDoesNotResetTheTimeTable) {
    PlugIn *fork = Fork3("type=3,t1=0,t2=5,t3=10");
    time->value = 7;
    // Going back to the first input, as space does in mode 0, would give 1 here.
    EXPECT_EQ(Frame(fork, ' '), 2);
}

TEST_F(ForkStream, TypeIsAskedOnceAtConstruction) {
    Build({"t = constant();", "out = fork(num=2,type=t);"});
    ProbeValue *type = Stand("t", new ProbeValue(&log, "type", 2));
    PlugIn *fork = Get("out");
    // Changed after construction, so a fork that asked again would leave a second "type" in the
    // log.
    type->value = 3;
    fork->GetStream(2, 2);
    fork->GetStream(2, 2);
    EXPECT_EQ(log, (RequestLog{"type"}));
}

TEST_F(ForkStream, ConstructionFailures) {
    // Messages are compared letter for letter, spelling included. With num=0 and type=9 both
    // wrong, the complaint is about num, which fixes the order of the checks. The quoted case puts
    // byte 0xC3 after the quote mark.
    struct { const char *why; const char *statement; const char *message; } cases[] = {
        {"one stream", "out = fork(num=1,type=0);", "number of forked streams must be grater then 1"},
        {"no num", "out = fork(type=0);", "number of forked streams must be grater then 1"},
        {"num before mode", "out = fork(num=0,type=9);", "number of forked streams must be grater then 1"},
        {"mode 4", "out = fork(num=2,type=4);", "unknown type"},
        {"mode -1", "out = fork(num=2,type=-1);", "unknown type"},
        {"key above 255", "out = fork(num=2,type=2,key=256);", "scan code out of range"},
        {"negative key", "out = fork(num=2,type=0,inc=-1);", "scan code out of range"},
        {"quoted character above 127", "out = fork(num=2,type=1,k1='\xC3\xA9);", "scan code out of range"},
    };
    for (auto &c : cases) {
        Build({c.statement});
        EXPECT_EQ(ExpectExit([&] { Get("out"); }), std::string("\n\n-> Error: ") + c.message + " !\n") << c.why;
        lst_Free(list);
        list = nullptr;
    }
}

}  // namespace
