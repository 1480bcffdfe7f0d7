// The real displays under X, each backend in turn: opens the 640 x 480 screen, shows an image
// and reads the picture back (the display library's screen bitmap; the SDL window's pixels from
// the X server). The test command runs the tests under Xvfb when no display is set.
#include <SDL.h>
#if BRUM_ALLEGRO
#include <allegro.h>
#endif
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "base/image.h"
#include "graph/failure.h"
#include "graph/plugin.h"
#include "platform/process.h"
#include "program/demo.h"
#include "support/script_fixture.h"
#include "support/window_shot.h"
#include "video/frame_convert.h"
#include "video/screen.h"

namespace {

IndexedImage *XorImage() {
    IndexedImage *img = img_Create(640, 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) img->pixels[y * 640 + x] = (uint8_t)(x ^ y);
    return img;
}

// Entry i is the grey i mod 64.
Palette GreyPalette() {
    Palette pal;
    for (int i = 0; i < 768; i++) pal.rgb[i] = (uint8_t)((i / 3) & 63);
    return pal;
}

void NeedDisplay() {
    const char *display = getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "no X display: run the tests through ./test.sh";
}

#if BRUM_ALLEGRO
TEST(Display, AllegroWindowShowsTheImage) {
    NeedDisplay();
    setenv("BRUMTOLIN_DISPLAY", "allegro", 1);
    ASSERT_EQ(gfx_Start(), 1);
    IndexedImage *img = XorImage();
    Palette pal = GreyPalette();
    ASSERT_EQ(gfx_Init(0, 640, 480), 1);
    ASSERT_EQ(gfx_IsOpen(), 1);
    EXPECT_EQ(SCREEN_W, 640);
    EXPECT_EQ(SCREEN_H, 480);
    EXPECT_EQ(bitmap_color_depth(screen), 8);
    EXPECT_EQ(gfx_Init(0, 320, 200), 1);  // a second call changes nothing
    EXPECT_EQ(SCREEN_W, 640);
    gfx_Show(img, &pal, 1, -10, 640, 480);
    gfx_Present();
    EXPECT_EQ(getpixel(screen, 5, 3), 5 ^ 3);
    EXPECT_EQ(getpixel(screen, 639, 479), (639 ^ 479) & 255);
    EXPECT_EQ(gfx_DisplayPalette()[3 * 20], 10);  // 20 - 10
    gfx_Show(img, &pal, 0, -63, 100, 100, 200, 100);  // placed at (200, 100), palette untouched
    gfx_Present();
    EXPECT_EQ(getpixel(screen, 200, 100), 0);
    EXPECT_EQ(getpixel(screen, 210, 105), (210 - 200) ^ (105 - 100));
    EXPECT_EQ(gfx_DisplayPalette()[3 * 20], 10);
    EXPECT_EQ(key_Read(), 0);
    // Paced to the refresh rate: 30 frames take about half a second, not a few milliseconds.
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; i++) {
        gfx_Show(img, &pal, 0, 0, 640, 480);
        gfx_Present();
    }
    EXPECT_GT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.4);
    // F11 switches the mode and back (or keeps the window where the library cannot), the
    // picture comes back each time, and the key never reaches the program.
    for (int round = 0; round < 2; round++) {
        simulate_keypress(__allegro_KEY_F11 << 8);
        EXPECT_EQ(key_Read(), 0);
        EXPECT_EQ(gfx_IsOpen(), 1);
        EXPECT_EQ(getpixel(screen, 5, 3), 5 ^ 3);
    }
    img_Destroy(img);
    gfx_Exit();
    EXPECT_EQ(gfx_IsOpen(), 0);
    unsetenv("BRUMTOLIN_DISPLAY");
}
#endif

uint32_t Grey(int level) {
    uint32_t c = cvt_Expand6((uint8_t)(level < 0 ? 0 : level));
    return c << 16 | c << 8 | c;
}

void PushKeyDown(SDL_Keycode sym, Uint16 mod) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void PushText(const char *text) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
}

TEST(Display, SdlWindowShowsTheImageAndReadsKeys) {
    NeedDisplay();
    setenv("BRUMTOLIN_DISPLAY", "sdl", 1);
    const char *title = "Display test window";
    ASSERT_EQ(gfx_Start(), 1);
    gfx_SetWindowTitle(title);
    IndexedImage *img = XorImage();
    Palette pal = GreyPalette();
    ASSERT_EQ(gfx_Init(0, 640, 480), 1);
    ASSERT_EQ(gfx_IsOpen(), 1);
    EXPECT_EQ(gfx_Init(0, 320, 200), 1);  // a second call changes nothing
    gfx_Show(img, &pal, 1, -10, 640, 480);
    gfx_Show(img, &pal, 0, -63, 100, 100, 200, 100);  // placed at (200, 100), palette untouched
    gfx_Present();  // one frame of both
    // The window maps and is exposed some time later (later still on a busy machine); waiting
    // answers the expose with the same picture.
    WindowShot shot;
    for (int i = 0; i < 150; i++) {
        gfx_Wait(0.02);
        shot = ws_Shoot(title);
        if (shot.width == 640 && shot.At(5, 3) == Grey((5 ^ 3) - 10)) break;
    }
    ASSERT_EQ(shot.width, 640);  // a whole factor of the frame that fits 90 % of 1024 x 768
    ASSERT_EQ(shot.height, 480);
    struct Probe { int x, y, index; } probes[] = {
        {5, 3, 5 ^ 3}, {639, 479, (639 ^ 479) & 255}, {100, 60, 100 ^ 60},
        {200, 100, 0}, {210, 105, (210 - 200) ^ (105 - 100)}, {299, 199, 99 ^ 99},  // the placed copy
    };
    for (const Probe &p : probes)
        EXPECT_EQ(shot.At(p.x, p.y), Grey((p.index & 63) - 10)) << p.x << "," << p.y;
    EXPECT_EQ(gfx_DisplayPalette()[3 * 20], 10);

    // Typed text and keys without text give the keyboard reader's character codes, in order.
    PushText("aZ+ ");
    PushKeyDown(SDLK_ESCAPE, KMOD_NONE);
    PushKeyDown(SDLK_RETURN, KMOD_NONE);
    PushKeyDown(SDLK_BACKSPACE, KMOD_NONE);
    PushKeyDown(SDLK_c, KMOD_LCTRL);
    PushKeyDown(SDLK_LEFT, KMOD_NONE);  // no character code: read as 0, as the display library does
    PushText("\xc3\xa9\xe2\x82\xac");   // e-acute (233) kept, the euro sign (above 255) dropped
    int expected[] = {'a', 'Z', '+', ' ', 27, 13, 8, 3, 0, 233, 0};
    for (int code : expected) EXPECT_EQ(key_Read(), code);
    // Tools read the keys without a code by name, with shift.
    PushKeyDown(SDLK_LEFT, KMOD_NONE);
    PushKeyDown(SDLK_RIGHT, KMOD_LSHIFT);
    PushKeyDown(SDLK_F5, KMOD_NONE);
    PushText("1");
    int named[] = {VKEY_LEFT, VKEY_RIGHT | VKEY_SHIFT, VKEY_F5, '1', 0};
    for (int code : named) EXPECT_EQ(key_ReadAny(), code);

    // The close button's request becomes the quit answer, read by the loop between frames.
    EXPECT_EQ(gfx_QuitAsked(), 0);
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(key_Read(), 0);
    EXPECT_EQ(gfx_QuitAsked(), 1);

    img_Destroy(img);
    gfx_Exit();
    EXPECT_EQ(gfx_IsOpen(), 0);
    EXPECT_EQ(ws_Shoot(title).width, 0);  // the window is gone
    unsetenv("BRUMTOLIN_DISPLAY");
}

// Every end of the program closes the window (and leaves full screen) before the process
// ends: the SDL display reports its statistics line as it closes.
TEST(Display, EveryEndClosesTheDisplayFirst) {
    NeedDisplay();
    struct Way {
        const char *why;
        void (*end)(void);
        int code;
        const char *message;
    } ways[] = {
        {"plug-in failure", [] { plg_Fail(nullptr, "broken"); }, 1, "-> Error: broken !"},
        {"script failure", [] { lst_Fatal(nullptr, "bad %s", "line"); }, 1, "-> Error: bad line !"},
        {"killed", [] { sys_Kill(4); }, 4, ""},
        {"exit", [] { sys_Exit(5); }, 5, ""},
    };
    for (const Way &way : ways) {
        ChildResult child = sc_InChild([&] {
            dup2(1, 2);  // the statistics line goes to standard error
            sys_SetExitHook(nullptr);
            setenv("BRUMTOLIN_DISPLAY", "sdl", 1);
            setenv("BRUMTOLIN_STATS", "1", 1);
            if (!gfx_Start() || !gfx_Init(0, 640, 480)) _exit(98);
            way.end();
        });
        EXPECT_EQ(child.code, way.code) << way.why;
        size_t closed = child.out.find("display: sdl");
        EXPECT_NE(closed, std::string::npos) << way.why << ": " << child.out;
        EXPECT_NE(child.out.find(way.message), std::string::npos) << way.why << ": " << child.out;
    }
}

TEST(Display, UnknownBackendIsRefused) {
    setenv("BRUMTOLIN_DISPLAY", "vga", 1);
    EXPECT_EQ(gfx_Start(), 0);
    unsetenv("BRUMTOLIN_DISPLAY");
}

}  // namespace
