// The display library's own screen: an 8-bit window or full-screen mode of the asked size,
// its hardware palette, its keyboard. Frames are copied into a bitmap of the library's own and
// blitted from there, so the engine's images need nothing of the library. The library cannot
// wait for the display's refresh on a desktop, so frames are paced by a sleep to its refresh
// rate (60 Hz where it does not say). F11 or Alt+Enter switch between window and full screen
// where the library can set both modes. The window's close button is answered on the main
// thread (the library calls its callback from its own window thread).
#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "video/display.h"
#include "video/screen.h"
#include "video/frame_pacer.h"

namespace {

void CloseButton(void) { gfx_AskClose(); }

class AllegroDisplay : public GfxSink {
public:
    int Start(char *why, size_t whySize) override {
        const char *display = getenv("DISPLAY");
        if (!display || !*display) {
            snprintf(why, whySize, "Can't open the display: DISPLAY is not set!");
            return 0;
        }
        // Started before without a display system (a test's memory bitmaps): start again with one.
        if (system_driver && system_driver->id == SYSTEM_NONE) allegro_exit();
        if (!system_driver && allegro_init() != 0) {
            if (allegro_error[0])
                snprintf(why, whySize, "Can't open the display '%s'! (%s)", display, allegro_error);
            else
                snprintf(why, whySize, "Can't open the display '%s'!", display);
            return 0;
        }
        set_color_depth(8);
        return 1;
    }

    int Open(int fullScreen, int width, int height, const char *title, char *why, size_t whySize) override {
        if (!Start(why, whySize)) return 0;
        if (*title) set_window_title(title);
        set_close_button_callback(CloseButton);
        int result = -1, opened = 0;
        if (fullScreen) {
            result = set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, width, height, 0, 0);
            if (result == 0) opened = 2;
        }
        if (result != 0) {
            result = set_gfx_mode(GFX_AUTODETECT_WINDOWED, width, height, 0, 0);
            if (result == 0) {
                set_display_switch_mode(SWITCH_BACKGROUND);
                opened = 1;
            }
        }
        if (result != 0) {
            snprintf(why, whySize, "%s", allegro_error);
            return 0;
        }
        isFullScreen = opened == 2;
        toggleRefused = false;
        frame = create_bitmap_ex(8, width, height);
        if (!frame) {
            snprintf(why, whySize, "no memory for a %d x %d frame", width, height);
            allegro_exit();
            return 0;
        }
        clear_bitmap(screen);
        install_keyboard();
        install_timer();
        const char *vsync = getenv("BRUMTOLIN_VSYNC");
        int hz = get_refresh_rate() > 0 ? get_refresh_rate() : DEFAULT_REFRESH;
        pacer.Begin(vsync && strcmp(vsync, "0") == 0 ? PACE_NONE : PACE_SLEEP, clk_Frequency() / hz);
        return opened;
    }

    void Close() override {
        const char *stats = getenv("BRUMTOLIN_STATS");
        if (frame && stats && strcmp(stats, "1") == 0)
            fprintf(stderr, "display: allegro, %dx%d%s, %s%s\n", frame->w, frame->h, isFullScreen ? " full screen" : "",
                    pacer.Mode() == PACE_NONE ? "unpaced" : "sleep to the refresh rate",
                    toggleRefused ? ", full screen toggle refused by the display library" : "");
        destroy_bitmap(frame);
        frame = nullptr;
        allegro_exit();
    }

    void WritePalette(const uint8_t *rgb768) override {
        for (int i = 0; i < 256; i++) {
            palette[i].r = rgb768[i * 3];
            palette[i].g = rgb768[i * 3 + 1];
            palette[i].b = rgb768[i * 3 + 2];
        }
        set_palette(palette);
    }

    void Copy(const IndexedImage *image, int x, int y, int width, int height) override {
        ScreenCopy c = {x, y, width, height, 0, 0};
        if (!frame || !gfx_Clip(image, frame->w, frame->h, &c)) return;
        for (int r = 0; r < c.height; r++)
            memcpy(frame->line[c.y + r] + c.x, image->pixels + (size_t)(c.sourceY + r) * image->width + c.sourceX,
                   (size_t)c.width);
        // The union of the frame's copies goes to the screen at Present.
        int right = dirty.w ? std::max(dirty.x + dirty.w, c.x + c.width) : c.x + c.width;
        int bottom = dirty.w ? std::max(dirty.y + dirty.h, c.y + c.height) : c.y + c.height;
        dirty.x = dirty.w ? std::min(dirty.x, c.x) : c.x;
        dirty.y = dirty.w ? std::min(dirty.y, c.y) : c.y;
        dirty.w = right - dirty.x;
        dirty.h = bottom - dirty.y;
    }

    void Present() override {
        if (frame && dirty.w) blit(frame, screen, dirty.x, dirty.y, dirty.x, dirty.y, dirty.w, dirty.h);
        dirty = Rect{};
        int64_t until = pacer.AfterPresent(clk_Counter());
        if (until) clk_SleepUntil(until);
    }

    int ReadKey() override {
        if (!keypressed()) return 0;
        int pressed = readkey();
        int scancode = pressed >> 8;
        if (scancode == __allegro_KEY_F11 || (scancode == __allegro_KEY_ENTER && (key_shifts & KB_ALT_FLAG))) {
            ToggleFullScreen();
            return 0;
        }
        if (pressed & 0xFF) return pressed & 0xFF;
        static const struct { int scancode, key; } named[] = {
            {__allegro_KEY_LEFT, VKEY_LEFT}, {__allegro_KEY_RIGHT, VKEY_RIGHT}, {__allegro_KEY_UP, VKEY_UP},
            {__allegro_KEY_DOWN, VKEY_DOWN}, {__allegro_KEY_HOME, VKEY_HOME}, {__allegro_KEY_END, VKEY_END},
            {__allegro_KEY_PGUP, VKEY_PAGE_UP}, {__allegro_KEY_PGDN, VKEY_PAGE_DOWN},
            {__allegro_KEY_F1, VKEY_F1}, {__allegro_KEY_F2, VKEY_F2}, {__allegro_KEY_F3, VKEY_F3},
            {__allegro_KEY_F4, VKEY_F4}, {__allegro_KEY_F5, VKEY_F5}, {__allegro_KEY_F6, VKEY_F6},
            {__allegro_KEY_F7, VKEY_F7}, {__allegro_KEY_F8, VKEY_F8}, {__allegro_KEY_F9, VKEY_F9},
            {__allegro_KEY_F10, VKEY_F10}, {__allegro_KEY_F12, VKEY_F12},
        };
        int shift = key_shifts & KB_SHIFT_FLAG ? VKEY_SHIFT : 0;
        for (const auto &n : named)
            if (n.scancode == pressed >> 8) return n.key | shift;
        return 0;
    }

    void SetTitle(const char *title) override { set_window_title(title); }

private:
    enum { DEFAULT_REFRESH = 60 };

    // The other mode at the same size; where the library cannot set it, the one in use again.
    void ToggleFullScreen() {
        int w = frame->w, h = frame->h;
        int want = isFullScreen ? GFX_AUTODETECT_WINDOWED : GFX_AUTODETECT_FULLSCREEN;
        if (set_gfx_mode(want, w, h, 0, 0) == 0) {
            isFullScreen = !isFullScreen;
        } else {
            toggleRefused = true;
            if (set_gfx_mode(isFullScreen ? GFX_AUTODETECT_FULLSCREEN : GFX_AUTODETECT_WINDOWED, w, h, 0, 0) != 0) {
                gfx_AskClose();  // no mode at all: end as the close button would
                return;
            }
        }
        if (!isFullScreen) set_display_switch_mode(SWITCH_BACKGROUND);
        set_palette(palette);
        blit(frame, screen, 0, 0, 0, 0, w, h);
    }

    PALETTE palette;
    FramePacer pacer;
    bool isFullScreen = false;
    bool toggleRefused = false;
    BITMAP *frame = nullptr;  // the screen's pixels as the engine drew them
    struct Rect {
        int x = 0, y = 0, w = 0, h = 0;
    } dirty;  // what the frame's copies changed, still to be shown
};

}  // namespace

GfxSink *gfx_AllegroDisplay(void) {
    static AllegroDisplay display;
    return &display;
}
