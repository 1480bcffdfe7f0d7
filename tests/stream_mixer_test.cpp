// Mixer as a plug-in: which inputs it asks, in which order, what it returns, its failure, and
// images of another size than it asked for.
#include <gtest/gtest.h>

#include "graph/failure.h"
#include "streams/mixer_ops.h"
#include "support/stream_scene.h"

namespace {

class MixerStream : public StreamScene {
protected:
    RequestLog log;
    ProbeStream *in, *tex, *bump;
    ProbeValue *op, *strength;

    void Scene(float code, float k = 64) {
        Build({"in = constant();", "tex = constant();", "bump = constant();", "op = constant();",
               "k = constant();", "out = mixer(in=in,tex=tex,bump=bump,op=op,int=k);"});
        in = Stand("in", new ProbeStream(&log, "in", 200));
        tex = Stand("tex", new ProbeStream(&log, "tex", 100));
        bump = Stand("bump", new ProbeStream(&log, "bump", 7));
        op = Stand("op", new ProbeValue(&log, "op", code));
        strength = Stand("k", new ProbeValue(&log, "Int", k));
    }
};

TEST_F(MixerStream, AsksOpThenImagesThenStrength) {
    struct { const char *why; float op; RequestLog expect; } cases[] = {
        {"0 asks in only", 0, {"op", "in 4x3"}},
        {"1 asks tex only", 1, {"op", "tex 4x3"}},
        {"2 asks tex before in", 2, {"op", "tex 4x3", "in 4x3"}},
        {"2.9 truncates to 2", 2.9f, {"op", "tex 4x3", "in 4x3"}},
        {"-0.5 truncates to 0", -0.5f, {"op", "in 4x3"}},
        {"3 asks the strength last", 3, {"op", "tex 4x3", "in 4x3", "Int"}},
        {"7 needs no tex", 7, {"op", "in 4x3"}},
        {"10 smooths in", 10, {"op", "in 4x3", "Int"}},
        {"12 needs no strength", 12, {"op", "in 4x3"}},
        {"13 asks bump after in", 13, {"op", "tex 4x3", "in 4x3", "bump 4x3", "Int"}},
        {"14 mosaic", 14, {"op", "tex 4x3", "in 4x3", "Int"}},
        {"21 smooths in", 21, {"op", "in 4x3", "Int"}},
    };
    for (auto &c : cases) {
        Scene(c.op);
        log.clear();
        IndexedImage *image = Get("out")->GetStream(4, 3);
        EXPECT_EQ(log, c.expect) << c.why;
        EXPECT_EQ(image, (int)c.op == 1 ? tex->image : in->image) << c.why;
        lst_Free(list);
        list = nullptr;
    }
}

TEST_F(MixerStream, ResultLandsInInsImage) {
    Scene(3, 128);
    IndexedImage *image = Get("out")->GetStream(4, 3);
    for (int i = 0; i < 12; i++) EXPECT_EQ(image->pixels[i], 250);  // 200 + 100 / 2
}

TEST_F(MixerStream, UnknownOperationEndsTheProgram) {
    for (float code : {15.0f, 16.0f, -1.0f, 22.0f}) {
        Scene(code);
        std::string out = ExpectExit([&] { Get("out")->GetStream(4, 3); });
        EXPECT_EQ(out, "\n\n-> Error: unknown operation request !\n") << code;
        lst_Free(list);
        list = nullptr;
    }
}

// A tex of another size than asked for: the copy covers the part both images share.
TEST_F(MixerStream, OtherSizesWorkOnTheSharedRectangle) {
    Build({"in = constant();", "tex = constant();", "out = mixer(in=in,tex=tex,op=2);"});
    Stand("in", new ProbeStream(&log, "in", 200));
    ProbeStream *small = Stand("tex", new ProbeStream(&log, "tex", 9, 3, 2));
    IndexedImage *image = Get("out")->GetStream(5, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++) EXPECT_EQ(image->pixels[x + y * 5], x < 3 && y < 2 ? 9 : 200) << x << "," << y;
    (void)small;

    // Larger tex images, bump included, and every operation: nothing outside any image.
    for (int code : {2, 3, 4, 5, 6, 8, 9, 13, 14, 17}) {
        lst_Free(list);
        list = nullptr;
        Scene((float)code, 3);
        tex->fixedWidth = 9, tex->fixedHeight = 2;
        bump->fixedWidth = 2, bump->fixedHeight = 9;
        Get("out")->GetStream(6, 5);
    }
}

// Smoothing passes past the ceiling count as the ceiling, every frame, with one warning: a
// count of 99999999 neither hangs a frame nor gives another picture than 64 passes.
TEST_F(MixerStream, SmoothingPassesStopAtTheCeiling) {
    static std::vector<std::string> warnings;
    warnings.clear();
    err_SetWarningHook([](const PlugInEntry *, const char *message) { warnings.push_back(message); });
    for (int code : {10, 11, 21}) {
        std::vector<uint8_t> pictures[2];
        int k = 0;
        for (float passes : {99999999.0f, (float)MIX_MAX_PASSES}) {
            Scene((float)code, passes);
            for (int frame = 0; frame < 3; frame++) {
                IndexedImage *image = in->image ? in->image : Get("out")->GetStream(64, 48);
                for (int i = 0; i < 64 * 48; i++) image->pixels[i] = (uint8_t)(i * 37 + i / 64 * 11);
                image = Get("out")->GetStream(64, 48);
                if (frame == 2) pictures[k].assign(image->pixels, image->pixels + 64 * 48);
            }
            lst_Free(list);
            list = nullptr;
            k++;
        }
        EXPECT_EQ(pictures[0], pictures[1]) << code;
    }
    err_SetWarningHook(nullptr);
    ASSERT_EQ(warnings.size(), 3u) << "once per Mixer";
    EXPECT_EQ(warnings[0], "mixer: int=100000000 passes of operation 10; 64 are used");
}

// Without an in= the Mixer draws into a canvas of its own that keeps its content.
TEST_F(MixerStream, BlankDefaultInputAccumulates) {
    Build({"tex = constant();", "out = mixer(tex=tex,op=3,int=256);"});
    Stand("tex", new ProbeStream(nullptr, "tex", 30));
    PlugIn *out = Get("out");
    out->GetStream(8, 8);
    IndexedImage *image = out->GetStream(8, 8);
    EXPECT_EQ(image->pixels[0], 60);
}

}  // namespace
