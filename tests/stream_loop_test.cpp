// Loop: feedback at the same size keeps one image with its content; an input of another size
// is centred or scaled into the stored image; a chain that never asks for the Loop.
#include <gtest/gtest.h>

#include "streams/loop.h"
#include "support/stream_scene.h"

namespace {

class LoopStream : public StreamScene {
protected:
    RequestLog log;
    Loop *TheLoop() { return static_cast<Loop *>(Entry("out")->instance); }
};

TEST_F(LoopStream, SameSizeFeedbackKeepsTheImageAndItsContent) {
    Build({"tex = constant();", "out = loop(in=add);", "add = mixer(in=out,tex=tex,op=3,int=256);"});
    Stand("tex", new ProbeStream(nullptr, "tex", 10));
    PlugIn *loop = Get("out");
    IndexedImage *first = loop->GetStream(6, 4);
    EXPECT_EQ(first, TheLoop()->stored);
    for (int frame = 2; frame <= 5; frame++) {
        IndexedImage *image = loop->GetStream(6, 4);
        EXPECT_EQ(image, first);
        EXPECT_EQ(image->pixels[0], 10 * frame);
    }
}

// The chain asks the Loop (through the tex of an "over" Mixer, making the stored 8 x 6 image)
// and returns its in, a 4 x 2 picture of 5s.
TEST_F(LoopStream, OtherSizeIsCentredOrScaled) {
    for (int type : {0, 1}) {
        Build({"small = constant();", "out = loop(in=m,type=" + std::to_string(type) + ");",
               "m = mixer(tex=out,in=small,op=5);"});
        ProbeStream *small = Stand("small", new ProbeStream(nullptr, "small", 5, 4, 2));
        PlugIn *loop = Get("out");
        EXPECT_EQ(loop->GetStream(8, 6), small->image);
        IndexedImage *stored = TheLoop()->stored;
        ASSERT_NE(stored, nullptr);
        ASSERT_EQ(stored->width, 8);
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 8; x++) {
                bool centre = x >= 2 && x < 6 && y >= 2 && y < 4;
                EXPECT_EQ(stored->pixels[x + y * 8], type == 1 || centre ? 5 : 0) << type << " " << x << "," << y;
            }
        lst_Free(list);
        list = nullptr;
    }
}

TEST_F(LoopStream, UnknownTypeOnlyWhenSizesDiffer) {
    Build({"small = constant();", "out = loop(in=m,type=5);", "m = mixer(tex=out,in=small,op=5);"});
    ProbeStream *small = Stand("small", new ProbeStream(nullptr, "small", 5, 8, 6));
    PlugIn *loop = Get("out");
    loop->GetStream(8, 6);  // same size: the type is never asked
    small->fixedWidth = 4, small->fixedHeight = 2;
    EXPECT_EQ(ExpectExit([&] { loop->GetStream(8, 6); }), "\n\n-> Error: unknown looping type !\n");
}

// Nothing in the chain asks for the Loop: it returns its input's image, every frame asking
// the input anew.
TEST_F(LoopStream, ChainThatNeverAsksReturnsItsInput) {
    Build({"pic = constant();", "out = loop(in=pic);"});
    ProbeStream *pic = Stand("pic", new ProbeStream(&log, "pic", 3));
    PlugIn *loop = Get("out");
    for (int frame = 0; frame < 3; frame++) EXPECT_EQ(loop->GetStream(4, 4), pic->image);
    EXPECT_EQ(log, (RequestLog{"pic 4x4", "pic 4x4", "pic 4x4"}));
    EXPECT_EQ(TheLoop()->stored, nullptr);
}

TEST_F(LoopStream, StoredImageFollowsTheRequestedSize) {
    Build({"out = loop(in=m);", "m = mixer(in=out,op=0);"});
    PlugIn *loop = Get("out");
    IndexedImage *image = loop->GetStream(4, 4);
    image->pixels[0] = 9;
    image = loop->GetStream(8, 8);  // rescaled, content kept
    EXPECT_EQ(image->width, 8);
    EXPECT_EQ(image->pixels[0], 9);
    EXPECT_EQ(image->pixels[1 + 8], 9);
}

}  // namespace
