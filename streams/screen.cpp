#include "streams/screen.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/number.h"
#include "base/state.h"
#include "graph/failure.h"
#include "graph/inputs.h"
#include "graph/params.h"
#include "video/screen.h"

enum {  // the rows of screenRows
    SCREEN_ROW_IN, SCREEN_ROW_XRES, SCREEN_ROW_YRES, SCREEN_ROW_X, SCREEN_ROW_Y, SCREEN_ROW_W, SCREEN_ROW_H,
    SCREEN_ROW_PAL,
};
static const ParamRow screenRows[] = {
    {"in", PARAM_STREAM, "a blank canvas", "any stream", "the picture to show, asked at xres x yres"},
    {"xres", PARAM_NUMBER, "320", "1..4096", "the width the input is drawn at", {true, 1, 4096}},
    {"yres", PARAM_NUMBER, "240", "1..4096", "the height the input is drawn at", {true, 1, 4096}},
    {"x", PARAM_NUMBER, "0", "pixels", "where the picture's left edge goes on the 640 x 480 screen", {true}},
    {"y", PARAM_NUMBER, "0", "pixels", "where the picture's top edge goes", {true}},
    {"w", PARAM_NUMBER, "xres", "0..xres", "how much of the picture's width is shown; 0 draws without showing", {true, 0, 4096}},
    {"h", PARAM_NUMBER, "yres", "0..yres", "how much of its height is shown", {true, 0, 4096}},
    {"pal", PARAM_FILE, "none (required)", "a palette entry", "the palette the picture is shown with"},
};
const ParamTable Screen::params = {
    "A scene's output: draws its input at its own resolution and shows it with its palette and the fade.",
    screenRows, (int)(sizeof screenRows / sizeof screenRows[0])};

enum { SCREEN_NAME_SIZE = 256 };

// The Screen's input chain makes its images at the render size, a dozen or so in a scene,
// while the display shows 640 x 480 of it. A side of 4096 (16 MiB an image) leaves room for
// pictures larger than the display, shown in part through a negative position, and keeps a
// scene's memory bounded, far below the 2^30 pixels img_Create allows. Below 1 pixel a side
// there is nothing to show: images of a negative size are never made, and an empty one shows
// nothing.
enum { SCREEN_MAX_SIDE = 4096 };

static bool IsUsableSide(int side) { return side >= 1 && side <= SCREEN_MAX_SIDE; }

Screen::Screen(PlugInEntry *entry, PlugIn *next) : Stream(entry, next), input(nullptr), palette(nullptr), shownLevel(NEVER_SHOWN) {
    float xres = lst_Float(entry, screenRows[SCREEN_ROW_XRES]);
    float yres = lst_Float(entry, screenRows[SCREEN_ROW_YRES]);
    renderWidth = num_Trunc(xres);
    renderHeight = num_Trunc(yres);
    if (!IsUsableSide(renderWidth) || !IsUsableSide(renderHeight)) {
        lst_Fatal(entry, "screen size %g x %g not usable: each side must be 1 to %d", xres, yres,
                  SCREEN_MAX_SIDE);
    }
    x = num_Trunc(lst_Float(entry, screenRows[SCREEN_ROW_X]));
    y = num_Trunc(lst_Float(entry, screenRows[SCREEN_ROW_Y]));
    // Absent, the whole picture is shown: the rows' fallbacks name xres and yres.
    showWidth = num_Trunc(lst_Float(entry, par_Lookup(screenRows[SCREEN_ROW_W]).text, (float)renderWidth));
    showHeight = num_Trunc(lst_Float(entry, par_Lookup(screenRows[SCREEN_ROW_H]).text, (float)renderHeight));
    char name[SCREEN_NAME_SIZE];
    strncpy(name, lst_String(entry, screenRows[SCREEN_ROW_PAL]), sizeof name - 1);
    name[sizeof name - 1] = '\0';
    if (!name[0]) lst_Fatal(entry, "screen without palette (pal=)");
    // Held here until the input is found, so a script error there does not lose it.
    std::unique_ptr<Palette, void (*)(void *)> loaded(pal_Load(name), free);
    if (!loaded) lst_Fatal(entry, "palette '%s' not found", name);
    input = lst_Stream(entry, screenRows[SCREEN_ROW_IN]);
    palette = loaded.release();
}

Screen::~Screen() { free(palette); }

IndexedImage *Screen::GetStream(int width, int) {
    IndexedImage *image = plg_Stream(this, input, renderWidth, renderHeight);
    if (width != 0 && image) {
        // Besides every faded frame, the palette is written on the scene's first frame and on
        // the frame where a fade comes back to 0, so no scene shows with another's colours.
        int write = fadeLevel != 0 || shownLevel != 0;
        // A frame drawn off screen (a tool's trial of a new build) shows nothing: the first frame
        // on screen must still write the palette.
        if (gfx_Show(image, palette, write, fadeLevel, showWidth, showHeight, x, y)) shownLevel = fadeLevel;
    }
    return nullptr;
}
