// Mirror and Shift as plug-ins: the order of their requests, the sizes they ask, the level
// check, and sizes that leave nothing to do.
#include <gtest/gtest.h>

#include "support/stream_scene.h"

namespace {

// Checks Mirror and Shift as plug-ins through the shared request log: which inputs they ask, in
// which order and at which size, and what comes back. Probe inputs write their name, and streams
// their size, to the log when asked, so an expected log fixes both the order and the rounding of
// sizes. Logs are cleared just before the request under test.
class MirrorStream : public StreamScene {
protected:
    RequestLog log;
};

TEST_F(MirrorStream, AsksLevelThenTexAtTheLevelsSizeThenIn) {
    // The level sets the size asked of tex, while in is asked at full size. Halves round down, so
    // height 5 gives 2, and a fractional level loses its fraction.
    struct { const char *why; float level; RequestLog expect; } cases[] = {
        {"0: top half", 0, {"level", "tex 6x2", "in 6x5"}},
        {"1: left half", 1, {"level", "tex 3x5", "in 6x5"}},
        {"2: quarter", 2, {"level", "tex 3x2", "in 6x5"}},
        {"2.7 is 2", 2.7f, {"level", "tex 3x2", "in 6x5"}},
        {"3: whole", 3, {"level", "tex 6x5", "in 6x5"}},
    };
    for (auto &c : cases) {
        Build({"in = constant();", "tex = constant();", "level = constant();", "out = mirror(in=in,tex=tex,level=level);"});
        ProbeStream *in = Stand("in", new ProbeStream(&log, "in", 1));
        Stand("tex", new ProbeStream(&log, "tex", 2));
        Stand("level", new ProbeValue(&log, "level", c.level));
        log.clear();
        EXPECT_EQ(Get("out")->GetStream(6, 5), in->image) << c.why;
        EXPECT_EQ(log, c.expect) << c.why;
        lst_Free(list);
        list = nullptr;
    }
}

TEST_F(MirrorStream, LevelOutsideTheTableEndsTheProgram) {
    // Levels 0 to 3 are valid; -1 and 4 are the nearest values outside on either side.
    for (const char *level : {"-1", "4", "9"}) {
        Build({std::string("out = mirror(level=") + level + ");"});
        EXPECT_EQ(ExpectExit([&] { Get("out")->GetStream(4, 4); }), "\n\n-> Error: unknown level request !\n") << level;
        lst_Free(list);
        list = nullptr;
    }
}

TEST_F(MirrorStream, DefaultLevelIsTheQuarter) {
    Build({"tex = constant();", "out = mirror(tex=tex);"});
    Stand("tex", new ProbeStream(&log, "tex", 5));
    IndexedImage *image = Get("out")->GetStream(4, 4);
    // 4 / 2 = 2 in both directions is the size for level 2. With no in given, the 2x2 block of 5s
    // is still spread over the whole 4x4 result.
    EXPECT_EQ(log, (RequestLog{"tex 2x2"}));
    for (int i = 0; i < 16; i++) EXPECT_EQ(image->pixels[i], 5);
}

class ShiftStream : public StreamScene {
protected:
    RequestLog log;
};

TEST_F(ShiftStream, AsksImagesThenTypeAndOffsetsInOrder) {
    Build({"in = constant();", "tex = constant();", "t = constant();", "a = constant();", "b = constant();",
           "c = constant();", "d = constant();", "out = shift(in=in,tex=tex,type=t,x1=a,y1=b,x2=c,y2=d);"});
    Stand("in", new ProbeStream(&log, "in", 1));
    ProbeStream *tex = Stand("tex", new ProbeStream(&log, "tex", 2));
    Stand("t", new ProbeValue(&log, "type", 0));
    Stand("a", new ProbeValue(&log, "x1", 3));
    Stand("b", new ProbeValue(&log, "y1", 0));
    Stand("c", new ProbeValue(&log, "x2", 0));
    Stand("d", new ProbeValue(&log, "y2", 0));
    PlugIn *out = Get("out");
    log.clear();
    // This first request makes tex's image so that it can be filled by hand. The later request has
    // the same size and must find those pixels unchanged. The log is cleared again because this
    // call adds an entry.
    tex->GetStream(10, 2);
    for (int i = 0; i < 20; i++) tex->image->pixels[i] = (uint8_t)(i % 10);
    log.clear();
    IndexedImage *image = out->GetStream(10, 2);
    // Both x offsets are asked before the y offsets, unlike the order in the statement.
    EXPECT_EQ(log, (RequestLog{"in 10x2", "tex 10x2", "type", "x1", "x2", "y1", "y2"}));
    const uint8_t upper[10] = {3, 4, 5, 6, 7, 8, 9, 0, 1, 2};
    for (int i = 0; i < 10; i++) EXPECT_EQ(image->pixels[i], upper[i]);
    // The lower row follows x2 = 0 and stays as it was, while x1 = 3 turns the upper row.
    for (int i = 0; i < 10; i++) EXPECT_EQ(image->pixels[10 + i], i);
}

TEST_F(ShiftStream, EmptySizesAreLeftAlone) {
    Build({"out = shift(x1=3,y1=2,type=1);"});
    PlugIn *out = Get("out");
    // There is no result to compare: the test passes if the calls return, although offsets 3 and 2
    // have no width or height to wrap by.
    out->GetStream(0, 4);
    out->GetStream(4, 0);
    out->GetStream(0, 0);
}

}  // namespace
