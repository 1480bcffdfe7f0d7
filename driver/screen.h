// The display: opening the 640 x 480 8-bit screen, palette writes with a brightness level,
// copying images to the screen, and the keyboard.
#pragma once
#include <cstdint>

#include "driver/image.h"

// Reads a 768-byte palette entry from the archive, makes it the display palette and returns a
// new copy. nullptr when the entry is missing or shorter than 768 bytes.
Palette *pal_Load(const char *name);

// Starts the display library in 8-bit colour depth (without a display system when a sink is
// set). Images may be made from then on.
int gfx_Start(void);

// Opens the display; 1 on success. Falls back from full screen to a window; when no mode can
// be set, shows a message and ends the program with code 0.
int gfx_Init(int fullScreen, int width, int height);
// Optionally writes the palette with the level applied, then copies the top-left
// width x height pixels of the image to (x, y) of the screen.
int gfx_Show(const IndexedImage *image, const Palette *palette, int writePalette, int level,
             int width, int height, int x = 0, int y = 0);
int gfx_Exit(void);
int gfx_IsOpen(void);
void gfx_SetWindowTitle(const char *title);
void gfx_SetCloseHook(void (*hook)(void));

// Character code (0..255) of the next waiting key press; 0 when none waits or it has no code.
int key_Read(void);

// The display palette as last written (levels applied), 256 x (r, g, b) in 0..63.
const uint8_t *gfx_DisplayPalette(void);

// Fills out[768] with the palette's components plus level, clamped to 0..63.
void pal_ApplyLevel(const Palette *palette, int level, uint8_t *out);

// A display stand-in for runs without a window (tests, capture): when set, palette writes and
// screen copies go to it instead of the display library, and gfx_Init opens nothing.
struct GfxSink {
    virtual ~GfxSink() {}
    virtual void WritePalette(const uint8_t *rgb768) = 0;
    virtual void Copy(const IndexedImage *image, int x, int y, int width, int height) = 0;
    virtual int ReadKey() { return 0; }
};
void gfx_SetSink(GfxSink *sink);
