// The display library's own screen: an 8-bit window or full-screen mode of the asked size,
// its hardware palette, its keyboard. Frames are copied into a bitmap of the library's own and
// blitted from there, so the engine's images need nothing of the library. The window's close button is answered on the main thread
// (the library calls its callback from its own window thread).
#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "video/display.h"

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
        frame = create_bitmap_ex(8, width, height);
        if (!frame) {
            snprintf(why, whySize, "no memory for a %d x %d frame", width, height);
            allegro_exit();
            return 0;
        }
        clear_bitmap(screen);
        install_keyboard();
        install_timer();
        return opened;
    }

    void Close() override {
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
        blit(frame, screen, c.x, c.y, c.x, c.y, c.width, c.height);
    }

    int ReadKey() override {
        if (!keypressed()) return 0;
        int pressed = readkey();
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
    PALETTE palette;
    BITMAP *frame = nullptr;  // the screen's pixels as the engine drew them
};

}  // namespace

GfxSink *gfx_AllegroDisplay(void) {
    static AllegroDisplay display;
    return &display;
}
