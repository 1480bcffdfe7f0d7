// The display layer around any backend: the rectangle copy clipped for any position and size,
// the close button answered on the main thread, waits that answer the desktop, the desktop
// given back before every end of the process, and the frame statistics line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "base/image.h"
#include "platform/process.h"
#include "support/fakes.h"
#include "support/script_fixture.h"
#include "video/screen.h"
#include "video/stats.h"

namespace {

class CountingSink : public GfxSink {
public:
    void WritePalette(const uint8_t *) override {}
    void Copy(const IndexedImage *, int, int, int, int) override { copies++; }
    void Idle() override { idles++; }
    int copies = 0, idles = 0;
};

// Against a copy pixel by pixel, with positions and sizes from anywhere in the int range (a
// script can ask for them).
TEST(DisplayLayer, CopiesClipToTheImageAndTheScreenForAnyRectangle) {
    const int W = 16, H = 12;
    IndexedImage *image = img_Create(10, 7);
    for (int i = 0; i < 70; i++) image->pixels[i] = (uint8_t)(i + 1);
    struct Case { int x, y, width, height; } cases[] = {
        {0, 0, 10, 7}, {3, 2, 10, 7}, {-4, -3, 10, 7}, {12, 9, 10, 7}, {0, 0, 100, 100},
        {-9, 0, 10, 7}, {-10, 0, 10, 7}, {16, 0, 10, 7}, {2, 2, 0, 5}, {2, 2, -5, 5},
        {INT_MIN, 0, 10, 7}, {0, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX, 10, 7},
        {-5, -5, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MIN, INT_MIN}, {1, 1, INT_MAX, 3},
    };
    for (const Case &c : cases) {
        uint8_t screen[W * H], expected[W * H];
        memset(screen, 0, sizeof screen);
        memset(expected, 0, sizeof expected);
        for (long long sy = 0; sy < 7; sy++)
            for (long long sx = 0; sx < 10; sx++) {
                long long x = c.x + sx, y = c.y + sy;
                if (sx < c.width && sy < c.height && x >= 0 && x < W && y >= 0 && y < H)
                    expected[y * W + x] = image->pixels[sy * 10 + sx];
            }
        gfx_CopyToScreen(image, c.x, c.y, c.width, c.height, screen, W, H);
        EXPECT_EQ(0, memcmp(screen, expected, sizeof screen)) << c.x << "," << c.y << " " << c.width << "x" << c.height;
    }
    img_Destroy(image);
}

// The close button is a quit answer the loop reads between frames: asked from the display
// library's own thread, it holds until a new screen opens, and no display call ends anything.
TEST(DisplayLayer, CloseButtonIsAQuitAnswerForTheLoop) {
    CountingSink sink;
    gfx_SetSink(&sink);
    ASSERT_EQ(gfx_Init(0, 640, 480), 1);
    EXPECT_EQ(gfx_QuitAsked(), 0);
    std::thread window([] { gfx_AskClose(); });  // as a display library's window thread would
    window.join();
    EXPECT_EQ(gfx_QuitAsked(), 1);
    IndexedImage *img = img_Create(4, 4);
    Palette pal = {};
    gfx_Show(img, &pal, 0, 0, 4, 4);
    gfx_Present();
    gfx_Wait(0.001);
    EXPECT_EQ(key_Read(), 0);
    EXPECT_EQ(gfx_QuitAsked(), 1);  // nothing took it away
    EXPECT_EQ(sink.copies, 1);
    gfx_Exit();
    ASSERT_EQ(gfx_Init(0, 640, 480), 1);
    EXPECT_EQ(gfx_QuitAsked(), 0);  // a new screen starts without it
    img_Destroy(img);
    gfx_Exit();
    gfx_SetSink(nullptr);
}

TEST(DisplayLayer, WaitAnswersTheDesktopAndFollowsTheClock) {
    FakeClock clock(0.001);
    CountingSink sink;
    gfx_SetSink(&sink);
    double start = clock.Now();
    int calls = 0;
    for (double left; (left = 0.05 - (clock.Now() - start)) > 0; calls++) gfx_Wait(left);
    EXPECT_EQ(sink.idles, calls);
    EXPECT_EQ(sink.copies, 0);  // nothing drawn while waiting
    gfx_Wait(0);
    gfx_Wait(-1);
    EXPECT_EQ(sink.idles, calls);  // nothing left to wait: returns at once
    gfx_SetSink(nullptr);
}

TEST(DisplayLayer, EveryEndGivesTheDesktopBackFirst) {
    static const char *const ways[] = {"exit", "kill"};
    for (const char *way : ways) {
        ChildResult child = sc_InChild([&] {
            sys_SetExitHook(nullptr);  // the real end, not the child runner's
            sys_SetRestoreHook([] { printf("restored\n"); fflush(stdout); });
            if (way[0] == 'e') sys_Exit(3);
            sys_Kill(3);
        });
        EXPECT_EQ(child.code, 3) << way;
        EXPECT_EQ(child.out, "restored\n") << way;
    }
    // An exit taken by a hook (tests, fuzz targets) restores nothing: the program goes on.
    static int restores = 0;
    sys_SetRestoreHook([] { restores++; });
    sys_SetExitHook([](int) { throw std::runtime_error("exit"); });
    EXPECT_THROW(sys_Exit(1), std::runtime_error);
    EXPECT_EQ(restores, 0);
    sys_SetExitHook(nullptr);
    sys_SetRestoreHook(nullptr);
}

TEST(DisplayLayer, StatisticsCountShownFramesFromTheFirstSceneFrame) {
    ChildResult child = sc_InChild([] {
        dup2(1, 2);
        setenv("BRUMTOLIN_STATS", "1", 1);
        FakeClock clock(0.0);
        CountingSink sink;
        gfx_SetSink(&sink);
        IndexedImage *img = img_Create(4, 4);
        Palette pal = {};
        gfx_Show(img, &pal, 0, 0, 4, 4);  // before the scenes: not counted
        gfx_Present();
        sta_Begin();
        for (int i = 0; i < 50; i++) {
            clock.Advance(i == 10 ? 0.040 : 0.020);
            gfx_Show(img, &pal, 0, 0, 4, 4);
            gfx_Present();
        }
        sta_Report();
        sta_Report();  // once only
        fflush(stderr);
    });
    EXPECT_EQ(child.out, "frames 50 in 1.02 s: 49.0 fps, slowest 40.0 ms\n");
}

}  // namespace
