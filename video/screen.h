// The display: opening the 640 x 480 8-bit screen, palette writes with a brightness level,
// copying images to the screen, and the keyboard.
//
// The screen lives in a backend chosen at start-up by BRUMTOLIN_DISPLAY: "sdl" (the default: a
// scaled, paced window or the desktop's own full screen) or "allegro" (the display library's
// 8-bit mode). A GfxSink set by tests or tools stands in for both.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/image.h"
#include "base/screen_keys.h"
#include "video/sink.h"

// Reads a 768-byte palette entry from the archive, makes it the display palette and returns a
// new copy. nullptr when the entry is missing or shorter than 768 bytes.
Palette *pal_Load(const char *name);

// Chooses the backend BRUMTOLIN_DISPLAY names and starts what it needs before its screen opens
// (nothing when a sink is set). 0 when it cannot be started or BRUMTOLIN_DISPLAY names no
// backend of this build (the reason on standard error).
int gfx_Start(void);
// Why gfx_Start failed, as a message for the user ("Can't open the display ':1'!"); "" when
// it did not fail or gave its reason on standard error only.
const char *gfx_StartFailure(void);

// Opens the display; 1 on success. Falls back from full screen to a window; when no mode can
// be set, shows a message and ends the program as a start-up failure (SYS_END_START_FAILED).
int gfx_Init(int fullScreen, int width, int height);
// Optionally writes the palette with the level applied, then copies the top-left
// width x height pixels of the image to (x, y) of the screen. It only hands the picture over:
// the loop that drew it shows it with gfx_Present once the frame's work is done. 1, or 0 on a
// thread kept off screen (gfx_SetThreadOffScreen), where nothing is shown.
int gfx_Show(const IndexedImage *image, const Palette *palette, int writePalette, int level,
             int width, int height, int x = 0, int y = 0);
// Shows the screen as the frame's gfx_Show calls left it (paced; a tool's overlay is drawn over
// it): one call is one shown frame. A frame that handed nothing over shows the last one again.
void gfx_Present(void);
int gfx_Exit(void);
int gfx_IsOpen(void);
void gfx_SetWindowTitle(const char *title);
// Whether the window's close button was pressed since gfx_Init, or SIGINT or SIGTERM came (see
// sys_CatchSignals): the loop then ends the run between frames, as Escape does.
int gfx_QuitAsked(void);

// Nothing to draw for up to `seconds`: tells the screen (GfxSink::Wait), which answers the
// desktop and sleeps a little. Callers loop on their own clock; this never waits much longer
// than asked.
void gfx_Wait(double seconds);

// Character code (0..255) of the next waiting key press; 0 when none waits or it has no code.
int key_Read(void);

// Keys without a character code, for tools: key_ReadAny gives the next key press as key_Read
// does, but a key without a code comes as its VKEY_ code (base/screen_keys.h), plus VKEY_SHIFT
// when shift was held (key_Read gives 0 for those).
int key_ReadAny(void);

// The display palette as last written (levels applied), 256 x (r, g, b) in 0..63.
const uint8_t *gfx_DisplayPalette(void);

// Fills out[768] with the palette's components plus level, clamped to 0..63.
void pal_ApplyLevel(const Palette *palette, int level, uint8_t *out);

// The rectangle copy of a frame: the top-left width x height pixels of the image to (x, y) of
// the screen. gfx_Clip clips it to the image and a screen of screenWidth x screenHeight, for
// any ints (sourceX, sourceY: where the copy starts in the image); 0 when nothing is left.
struct ScreenCopy {
    int x, y, width, height, sourceX, sourceY;
};
int gfx_Clip(const IndexedImage *image, int screenWidth, int screenHeight, ScreenCopy *copy);

// The display's rectangle copy into a screen of screenWidth x screenHeight bytes.
void gfx_CopyToScreen(const IndexedImage *image, int x, int y, int width, int height,
                      uint8_t *screenPixels, int screenWidth, int screenHeight);

void gfx_SetSink(GfxSink *sink);

// Panels a tool draws over the shown frame (video/sink.h); gfx_Present and gfx_Redraw draw them.
void gfx_SetOverlay(GfxOverlay *overlay);
GfxOverlay *gfx_Overlay(void);
// Shows the last frame again with the overlay drawn anew (panels that move while the picture
// holds still), paced like a frame; 0 when nothing was drawn (no overlay, or a screen that
// shows none), so the caller waits instead.
int gfx_Redraw(void);

// For work that builds and tries scenes beside the shown ones (a tool's rebuild, on its own
// thread or between two frames of the shown scene): while set, palette loads and frames of the
// calling thread change neither the display palette nor the screen. Returns the setting before.
bool gfx_SetThreadOffScreen(bool off);

// For backends: the close button was pressed (safe from any thread); gfx_QuitAsked says so
// from then on.
void gfx_AskClose(void);
