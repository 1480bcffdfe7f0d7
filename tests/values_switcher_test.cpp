// The switching Selector and Fork share: each mode over a run of frames, the reset key, the
// order of the key tests, the wrap-around, the strict time comparison and the two ways a time
// that is not a number goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "values/switcher.h"

namespace {

// The time input of mode 3: answers the time of the frame and counts its requests.
class FrameTime : public Value {
public:
    float time = 0;
    int requests = 0;
    FrameTime() : Value(nullptr, nullptr) {}
    // Counting here lets the test prove how often the switching asks for the time, which the
    // selected index alone would not show.
    float GetValue() override {
        requests++;
        return time;
    }
};

struct Frame {
    int key;     // the key hit in the frame, 0 for none
    float time;  // mode 3
};

// One row of the table. The keys and times lists stay empty in the modes that do not read them,
// and frames and selected run in parallel, one expected index to a frame.
struct SwitchCase {
    const char *why;
    int mode, num, incKey, decKey;
    std::vector<int32_t> keys;
    std::vector<float> times;
    SwitchNaN nan;
    std::vector<Frame> frames;
    std::vector<int> selected;  // the index after each frame
};

// Selection carries over from frame to frame within a case, so each expected index depends on the
// frames before it. With three inputs, '-' from 0 gives 2, '+' then wraps to 0, and a frame
// without a key stays at 0.
TEST(ValuesSwitcher, EachModeOverARunOfFrames) {
    const float nan = NAN;
    const SwitchCase cases[] = {
        {"step: dec from the first wraps to the last", SWI_STEP_KEYS, 3, '+', '-', {}, {}, SWI_NAN_PASSES_NONE,
         {{'-', 0}, {'+', 0}, {0, 0}}, {2, 0, 0}},
        {"step: inc from the last wraps to the first", SWI_STEP_KEYS, 3, '+', '-', {}, {}, SWI_NAN_PASSES_NONE,
         {{'+', 0}, {'+', 0}, {'+', 0}}, {1, 2, 0}},
        {"step: one key for both moves back and forth", SWI_STEP_KEYS, 3, 'x', 'x', {}, {}, SWI_NAN_PASSES_NONE,
         {{'x', 0}, {'x', 0}}, {0, 0}},
        {"step: the reset comes before the keys", SWI_STEP_KEYS, 3, ' ', '-', {}, {}, SWI_NAN_PASSES_NONE,
         {{'-', 0}, {' ', 0}}, {2, 1}},
        {"direct: each input its key, others leave it", SWI_DIRECT_KEYS, 3, 0, 0, {'a', 'b', 'c'}, {},
         SWI_NAN_PASSES_NONE, {{'c', 0}, {'a', 0}, {'q', 0}}, {2, 0, 0}},
        {"direct: the last match in table order wins", SWI_DIRECT_KEYS, 3, 0, 0, {'1', '1', 'c'}, {},
         SWI_NAN_PASSES_NONE, {{'1', 0}}, {1}},
        {"direct: space resets, then selects its input", SWI_DIRECT_KEYS, 3, 0, 0, {'a', ' ', 'c'}, {},
         SWI_NAN_PASSES_NONE, {{'c', 0}, {' ', 0}}, {2, 1}},
        {"cycle: one key goes round", SWI_CYCLE_KEY, 2, 'n', 0, {}, {}, SWI_NAN_PASSES_NONE,
         {{'n', 0}, {'n', 0}, {'m', 0}, {'n', 0}, {' ', 0}}, {1, 0, 0, 1, 0}},
        {"time: the last time passed, strictly", SWI_TIME_TABLE, 3, 0, 0, {}, {0, 5, 10}, SWI_NAN_PASSES_NONE,
         {{0, 7}, {0, 5}, {0, 11}}, {1, 0, 2}},
        {"time: nothing passed keeps the selection", SWI_TIME_TABLE, 3, 0, 0, {}, {0, 5, 10}, SWI_NAN_PASSES_NONE,
         {{0, 11}, {0, -1}}, {2, 2}},
        {"time: table order, not time order", SWI_TIME_TABLE, 3, 0, 0, {}, {10, 5, 20}, SWI_NAN_PASSES_NONE,
         {{0, 12}}, {1}},
        {"time: space has no effect", SWI_TIME_TABLE, 3, 0, 0, {}, {0, 5, 10}, SWI_NAN_PASSES_NONE,
         {{' ', 7}}, {1}},
        {"time: not a number passes none (selector)", SWI_TIME_TABLE, 3, 0, 0, {}, {0, 5, 10}, SWI_NAN_PASSES_NONE,
         {{0, 7}, {0, nan}}, {1, 1}},
        {"time: not a number passes all (fork)", SWI_TIME_TABLE, 3, 0, 0, {}, {0, 5, 10}, SWI_NAN_PASSES_ALL,
         {{0, nan}, {0, 7}, {0, 5}}, {2, 1, 0}},
    };
    uint8_t hits[256];
    for (const SwitchCase &c : cases) {
        // A new switcher for each case keeps a selection from leaking into the next. Its index is
        // not set here: the expected lists rely on it starting at 0.
        Switcher s;
        s.mode = c.mode;
        s.num = c.num;
        s.incKey = c.incKey;
        s.decKey = c.decKey;
        s.nanRule = c.nan;
        // An empty list makes an array of length zero, which is valid as long as no element is
        // read.
        s.keys.reset(new int32_t[c.keys.size()]);
        std::copy(c.keys.begin(), c.keys.end(), s.keys.get());
        s.times.reset(new float[c.times.size()]);
        std::copy(c.times.begin(), c.times.end(), s.times.get());
        // Made anew for each case, so the request count checked at the end covers this case alone.
        FrameTime time;
        std::vector<int> got;
        for (const Frame &f : c.frames) {
            // Clearing first makes a key count for one frame only; otherwise the '-' of one frame
            // would still be down when '+' is tried in the next.
            memset(hits, 0, sizeof hits);
            if (f.key) hits[f.key] = 1;
            time.time = f.time;
            got.push_back(swi_Select(&s, hits, &time));
            // The index returned and the one stored in the switcher must agree after every frame,
            // not just at the end.
            EXPECT_EQ(s.current, got.back()) << c.why;
        }
        EXPECT_EQ(got, c.selected) << c.why;
        // Three entries over three frames make 9 requests in the time mode; the other modes must
        // make none.
        int asked = c.mode == SWI_TIME_TABLE ? c.num * (int)c.frames.size() : 0;
        EXPECT_EQ(time.requests, asked) << c.why << ": the time is asked anew for each entry, in mode 3 only";
    }
}

}  // namespace
