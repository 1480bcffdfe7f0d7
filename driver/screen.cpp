// The display over the display library: 8-bit screen, palette with level, keyboard.
// A GfxSink, when set, stands in for the display (tests and the capture tool).
#include "driver/screen.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/archive.h"
#include "platform/dialog.h"
#include "platform/process.h"

static PALETTE displayPalette;
static uint8_t displayRgb[768];
static int displayState = 0;  // 0 closed, 1 windowed, 2 full screen, 3 sink
static GfxSink *sink = nullptr;

void gfx_SetSink(GfxSink *newSink) { sink = newSink; }

const uint8_t *gfx_DisplayPalette(void) { return displayRgb; }

int gfx_IsOpen(void) { return displayState != 0; }

// Writes displayRgb to wherever the display palette lives.
static void WriteDisplayPalette(void) {
    if (sink) {
        sink->WritePalette(displayRgb);
        return;
    }
    if (displayState == 1 || displayState == 2) {
        for (int i = 0; i < 256; i++) {
            displayPalette[i].r = displayRgb[i * 3];
            displayPalette[i].g = displayRgb[i * 3 + 1];
            displayPalette[i].b = displayRgb[i * 3 + 2];
        }
        set_palette(displayPalette);
    }
}

Palette *pal_Load(const char *name) {
    FILE *f = dat_Open(name);
    if (!f) return nullptr;
    Palette *palette = (Palette *)malloc(sizeof(Palette));
    if (!palette || fread(palette->rgb, 1, 768, f) != 768) {
        free(palette);
        fclose(f);
        return nullptr;
    }
    fclose(f);
    memcpy(displayRgb, palette->rgb, 768);
    WriteDisplayPalette();
    return palette;
}

void pal_ApplyLevel(const Palette *palette, int level, uint8_t *out) {
    for (int i = 0; i < 768; i++) {
        int c = palette->rgb[i] + level;
        out[i] = (uint8_t)(c < 0 ? 0 : c > 63 ? 63 : c);
    }
}

int gfx_Start(void) {
    // Images made before (tests, tools) may have started the library without a display system.
    if (system_driver && system_driver->id == SYSTEM_NONE && !sink) allegro_exit();
    if (!system_driver) {
        int result = sink ? install_allegro(SYSTEM_NONE, &errno, atexit) : allegro_init();
        if (result != 0) return 0;
    }
    set_color_depth(8);
    return 1;
}

int gfx_Init(int fullScreen, int width, int height) {
    if (displayState != 0) return 1;
    if (sink) {
        displayState = 3;
        return 1;
    }
    set_color_depth(8);
    int result = -1;
    if (fullScreen) {
        result = set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, width, height, 0, 0);
        if (result == 0) displayState = 2;
    }
    if (result != 0) {
        result = set_gfx_mode(GFX_AUTODETECT_WINDOWED, width, height, 0, 0);
        if (result == 0) {
            set_display_switch_mode(SWITCH_BACKGROUND);
            displayState = 1;
        }
    }
    if (result != 0) {
        char message[512];
        snprintf(message, sizeof message, "Can't open a %dx%d 8-bit display: %s", width, height,
                 allegro_error);
        sys_MessageBox(message, "Error");
        sys_Exit(0);
    }
    clear_bitmap(screen);
    install_keyboard();
    install_timer();
    return 1;
}

int gfx_Show(const IndexedImage *image, const Palette *palette, int writePalette, int level,
             int width, int height, int x, int y) {
    if (writePalette) {
        pal_ApplyLevel(palette, level, displayRgb);
        WriteDisplayPalette();
    }
    if (sink) {
        sink->Copy(image, x, y, width, height);
    } else if (displayState == 1 || displayState == 2) {
        if (image->width > 0 && image->height > 0)
            blit(image->bitmap, screen, 0, 0, x, y, width, height);
    }
    return 1;
}

int gfx_Exit(void) {
    if (displayState == 1 || displayState == 2) allegro_exit();
    displayState = 0;
    return 1;
}

void gfx_SetWindowTitle(const char *title) {
    if (!sink) set_window_title(title);
}

void gfx_SetCloseHook(void (*hook)(void)) {
    if (!sink) set_close_button_callback(hook);
}

int key_Read(void) {
    if (sink) return sink->ReadKey();
    if (displayState != 1 && displayState != 2) return 0;
    if (!keypressed()) return 0;
    return readkey() & 0xFF;
}
