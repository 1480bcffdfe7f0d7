// The display layer every caller sees: the display palette with its level, the screen copy and
// the keyboard, over the backend chosen at start-up or a stand-in (tests and the capture tool).
#include "video/screen.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/archive.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/process.h"
#include "video/display.h"
#include "video/stats.h"

// Holds pal_Load's raw bytes or gfx_Show's levelled ones. It is updated even while no screen is
// open; WriteDisplayPalette then sends nothing.
static uint8_t displayRgb[768];
static int displayState = 0;  // 0 closed, 1 windowed, 2 full screen, 3 stand-in
static GfxSink *sink = nullptr;
static GfxSink *display = nullptr;  // the backend gfx_Start chose
static char windowTitle[256];
static std::atomic<int> closeAsked{0};
static GfxOverlay *overlay = nullptr;
static thread_local bool offScreen = false;  // this thread's frames and palettes go nowhere

void gfx_SetOverlay(GfxOverlay *newOverlay) { overlay = newOverlay; }
GfxOverlay *gfx_Overlay(void) { return overlay; }
// Returning the old setting lets nested work put back what it found instead of plain false.
bool gfx_SetThreadOffScreen(bool off) {
    bool before = offScreen;
    offScreen = off;
    return before;
}

void gfx_SetSink(GfxSink *newSink) { sink = newSink; }

const uint8_t *gfx_DisplayPalette(void) { return displayRgb; }

int gfx_IsOpen(void) { return displayState != 0; }

// The screen in use: the stand-in, or the backend once it is open.
static GfxSink *Target(void) {
    // A sink wins over an open backend and gets calls even before gfx_Init. In state 3 with the
    // sink removed the result is nullptr, so callers check for it.
    if (sink) return sink;
    return displayState == 1 || displayState == 2 ? display : nullptr;
}

void gfx_AskClose(void) { closeAsked.store(1); }

// Relaxed order is enough, as the flag carries no other data with it. Reading does not clear it;
// only a gfx_Init from the closed state does.
int gfx_QuitAsked(void) { return closeAsked.load(std::memory_order_relaxed) || sys_Signal(); }

static void WriteDisplayPalette(void) {
    if (GfxSink *target = Target()) target->WritePalette(displayRgb);
}

Palette *pal_Load(const char *name) {
    FILE *f = dat_Open(name);
    if (!f) return nullptr;
    Palette *palette = (Palette *)malloc(sizeof(Palette));
    // A failed allocation and a short read share this exit, since free accepts nullptr. The
    // display palette is still untouched here.
    if (!palette || fread(palette->rgb, 1, 768, f) != 768) {
        free(palette);
        fclose(f);
        return nullptr;
    }
    fclose(f);
    // An off-screen thread gets its palette but must leave before the shared displayRgb is
    // written.
    if (offScreen) return palette;
    memcpy(displayRgb, palette->rgb, 768);
    WriteDisplayPalette();
    return palette;
}

void pal_ApplyLevel(const Palette *palette, int level, uint8_t *out) {
    for (int i = 0; i < 768; i++) {
        // The sum is an int, so it can leave the byte range before clamping: 50 with level 20
        // gives 70, stored as 63; 10 with level -20 gives 0.
        int c = palette->rgb[i] + level;
        out[i] = (uint8_t)(c < 0 ? 0 : c > 63 ? 63 : c);
    }
}

int gfx_Clip(const IndexedImage *image, int screenWidth, int screenHeight, ScreenCopy *copy) {
    // In 64 bits: positions and sizes come from scripts and may be anywhere in the int range.
    int64_t x = copy->x, y = copy->y, width = copy->width, height = copy->height, sx = 0, sy = 0;
    // What sticks out on the left moves into the source offset: x = -10, width = 100 becomes sx =
    // 10, width = 90, x = 0. sx must be taken before x is reset.
    if (x < 0) sx = -x, width += x, x = 0;
    if (y < 0) sy = -y, height += y, y = 0;
    if (width > image->width - sx) width = image->width - sx;
    if (height > image->height - sy) height = image->height - sy;
    if (width > screenWidth - x) width = screenWidth - x;
    if (height > screenHeight - y) height = screenHeight - y;
    // An offset past the image makes a size negative, so this tests for <= 0. The caller's copy is
    // unchanged on 0; otherwise the results lie within image and screen and fit an int.
    if (width <= 0 || height <= 0) return 0;
    *copy = ScreenCopy{(int)x, (int)y, (int)width, (int)height, (int)sx, (int)sy};
    return 1;
}

void gfx_CopyToScreen(const IndexedImage *image, int x, int y, int width, int height,
                      uint8_t *screenPixels, int screenWidth, int screenHeight) {
    ScreenCopy c = {x, y, width, height, 0, 0};
    if (!gfx_Clip(image, screenWidth, screenHeight, &c)) return;
    // Rows are copied one by one because image and screen have different row lengths. The size_t
    // casts keep the row offsets from overflowing int.
    for (int r = 0; r < c.height; r++)
        memcpy(screenPixels + (size_t)(c.y + r) * screenWidth + c.x,
               image->pixels + (size_t)(c.sourceY + r) * image->width + c.sourceX, (size_t)c.width);
}

#if defined(__EMSCRIPTEN__)
// In the browser: the page's canvas.
static GfxSink *ChosenBackend(void) { return gfx_WebDisplay(); }
#else
// BRUMTOLIN_DISPLAY: sdl (default) or allegro; nullptr for anything else.
static GfxSink *ChosenBackend(void) {
    const char *name = getenv("BRUMTOLIN_DISPLAY");
    // Unset and empty both mean sdl. The match is exact, so "SDL" is refused.
    if (!name || !*name || strcmp(name, "sdl") == 0) return gfx_SdlDisplay();
#if BRUM_ALLEGRO
    if (strcmp(name, "allegro") == 0) return gfx_AllegroDisplay();
#else
    // The name is still recognised here, so the message blames the build and not the spelling.
    if (strcmp(name, "allegro") == 0) {
        fprintf(stderr, "BRUMTOLIN_DISPLAY is 'allegro': this build has no Allegro display\n");
        return nullptr;
    }
#endif
    fprintf(stderr, "BRUMTOLIN_DISPLAY is '%s': it must be sdl or allegro\n", name);
    return nullptr;
}
#endif

static char startFailure[512];

const char *gfx_StartFailure(void) { return startFailure; }

int gfx_Start(void) {
    startFailure[0] = 0;
    if (sink) return 1;
    display = ChosenBackend();
    return display ? display->Start(startFailure, sizeof startFailure) : 0;
}

static void RestoreDesktop(void) { gfx_Exit(); }

int gfx_Init(int fullScreen, int width, int height) {
    // A second call succeeds without changing size or mode, and keeps a pending close request.
    if (displayState != 0) return 1;
    closeAsked.store(0);  // a new screen: no close asked of it yet
    if (sink) {
        displayState = 3;
        return 1;
    }
    if (!display) display = ChosenBackend();
    char why[512] = "no display backend";
    int opened = display ? display->Open(fullScreen, width, height, windowTitle, why, sizeof why) : 0;
    if (opened != 1 && opened != 2) {
        char message[700];
        snprintf(message, sizeof message, "Can't open a %dx%d 8-bit display: %s", width, height, why);
        sys_MessageBox(message, "Error");
        sys_Exit(SYS_END_START_FAILED);
    }
    // Set before the hook is installed, because gfx_Exit closes the backend only in state 1 or 2.
    displayState = opened;
    // Every end of the process from here on gives the screen back first.
    sys_SetRestoreHook(RestoreDesktop);
    return 1;
}

int gfx_Show(const IndexedImage *image, const Palette *palette, int writePalette, int level,
             int width, int height, int x, int y) {
    if (offScreen) return 0;
    // The palette is read only when writePalette is set, and goes out before the picture that uses
    // it.
    if (writePalette) {
        pal_ApplyLevel(palette, level, displayRgb);
        WriteDisplayPalette();
    }
    if (GfxSink *target = Target()) target->Copy(image, x, y, width, height);
    return 1;
}

void gfx_Present(void) {
    if (offScreen) return;
    if (GfxSink *target = Target()) {
        target->Present();
        // Counted after Present returns, so the measured gap includes any pacing wait.
        sta_Frame();
    }
}

int gfx_Exit(void) {
    if ((displayState == 1 || displayState == 2) && display) {
        // The hook goes first, so an end of the process during Close does not enter gfx_Exit
        // again.
        sys_SetRestoreHook(nullptr);
        display->Close();
    }
    displayState = 0;
    return 1;
}

void gfx_SetWindowTitle(const char *title) {
    // Kept for gfx_Init to pass to Open, so a title may be set before the screen exists. Longer
    // titles are cut to 255 bytes.
    snprintf(windowTitle, sizeof windowTitle, "%s", title);
    if (GfxSink *target = Target()) target->SetTitle(windowTitle);
}

void gfx_Wait(double seconds) {
    if (seconds <= 0) return;
    if (GfxSink *target = Target())
        target->Wait(seconds);
    else
        gfx_SleepSlice(seconds);
}

int gfx_Redraw(void) {
    GfxSink *target = Target();
    return target && overlay && target->Redraw();
}

int key_ReadAny(void) {
    GfxSink *target = Target();
    return target ? target->ReadKey() : 0;
}

int key_Read(void) {
    int key = key_ReadAny();
    // The key press is already taken from the queue, so a 0 here can also mean a key without a
    // character code was dropped.
    return key > 0xFF ? 0 : key;
}
