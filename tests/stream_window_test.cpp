// Window: pasting win's image, the copy handed to requests from inside its own evaluation,
// and requests at another size from inside it, which must end.
#include <gtest/gtest.h>

#include <vector>

#include "support/stream_scene.h"

namespace {

class WindowStream : public StreamScene {
protected:
    RequestLog log;
};

TEST_F(WindowStream, PastesWinAtItsRectangle) {
    Build({"in = constant();", "win = constant();", "out = window(in=in,win=win,x=100,y=50,w=160,h=120);"});
    Stand("in", new ProbeStream(&log, "in", 1));
    Stand("win", new ProbeStream(&log, "win", 9));
    IndexedImage *image = Get("out")->GetStream(320, 240);
    EXPECT_EQ(log, (RequestLog{"in 320x240", "win 160x120"}));
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            bool inside = x >= 100 && x < 260 && y >= 50 && y < 170;
            ASSERT_EQ(image->pixels[x + y * 320], inside ? 9 : 1) << x << "," << y;
        }
}

TEST_F(WindowStream, ClipsARectangleReachingOutside) {
    Build({"in = constant();", "win = constant();", "out = window(in=in,win=win,x=-2,y=3,w=4,h=4);"});
    Stand("in", new ProbeStream(nullptr, "in", 1));
    Stand("win", new ProbeStream(nullptr, "win", 9));
    IndexedImage *image = Get("out")->GetStream(5, 5);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++) EXPECT_EQ(image->pixels[x + y * 5], x < 2 && y >= 3 ? 9 : 1) << x << "," << y;
}

// win inverts the Window itself: the inner request gets the rectangle before the paste.
TEST_F(WindowStream, InnerRequestGetsACopyOfTheRectangle) {
    Build({"in = constant();", "out = window(in=in,win=inv,x=2,y=1,w=3,h=2);", "inv = mixer(in=out,op=12);"});
    ProbeStream *in = Stand("in", new ProbeStream(nullptr, "in", 0));
    in->GetStream(6, 4);
    for (int i = 0; i < 24; i++) in->image->pixels[i] = (uint8_t)i;
    Entry("out")->binding = 2;
    IndexedImage *image = Get("out")->GetStream(6, 4);
    EXPECT_EQ(image, in->image);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++) {
            int i = x + y * 6;
            bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(image->pixels[i], inside ? 255 - i : i) << x << "," << y;
        }
}

// A Mirror as win asks the Window at half the window's height. Asking in again at that size
// would remake in's canvas under the outer evaluation; the inner request gets the copy instead.
TEST_F(WindowStream, RequestsAtAnotherSizeFromInsideGetTheCopy) {
    Build({"out = window(win=m,x=0,y=0,w=4,h=4);", "m = mirror(tex=out,level=0);"});
    PlugIn *window = Get("out");
    IndexedImage *image = window->GetStream(8, 8);
    for (int i = 0; i < 64; i++) image->pixels[i] = (uint8_t)(i + 1);
    image = window->GetStream(8, 8);
    ASSERT_NE(image, nullptr);
    // Rows 0 and 1 of the rectangle, then the same rows mirrored below them.
    const int rows[4] = {0, 1, 1, 0};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(image->pixels[x + y * 8], 1 + x + rows[y] * 8) << x << "," << y;
    for (int y = 4; y < 8; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(image->pixels[x + y * 8], 1 + x + y * 8);
}

// in's own graph asks for the Window before in's image is known: it gets the copy as it
// stands, never last frame's image of in.
TEST_F(WindowStream, RequestFromInsideInGetsTheCopy) {
    Build({"out = window(in=m,win=w,x=1,y=1,w=2,h=2);", "m = mixer(tex=out,op=2);", "w = constant();"});
    Stand("w", new ProbeStream(nullptr, "w", 9));
    PlugIn *window = Get("out");
    IndexedImage *first = window->GetStream(2, 2);
    EXPECT_EQ(std::vector<uint8_t>(first->pixels, first->pixels + 4), (std::vector<uint8_t>{0, 0, 0, 9}));
    // At 4 x 4 in's canvas is remade (enlarged); the copy keeps its first size and is blank.
    IndexedImage *second = window->GetStream(4, 4);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(second->pixels, second->pixels + 16),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 9, 9, 0, 0, 9, 9, 9, 0, 0, 9, 9}));
}

}  // namespace
