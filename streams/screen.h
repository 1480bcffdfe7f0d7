// The output of a scene: pulls its input at its own resolution and shows it with its palette
// and the current fade, at its screen position.
#pragma once

#include "base/image.h"
#include "graph/plugin.h"

class Screen : public Stream {
public:
    static const ParamTable params;  // what it reads from its statement
    PlugIn *input;       // " in=", not owned
    int renderWidth;     // " xres=", 320
    int renderHeight;    // " yres=", 240
    int x, y;            // " x=", " y=": where the picture's top-left corner goes on the display
    int showWidth;       // " w=", the render width
    int showHeight;      // " h=", the render height
    Palette *palette;    // " pal=", made the display palette when loaded
    int shownLevel;      // fade level of the last frame shown, NEVER_SHOWN before the first
    enum { NEVER_SHOWN = -1000 };

    // A render size with a side outside 1 to 4096, a missing " pal=", or one naming no palette
    // in the archive, is a script error.
    Screen(PlugInEntry *entry, PlugIn *next);
    ~Screen() override;
    // A width of 0 only pulls the input; any other shows a frame. Returns no image.
    IndexedImage *GetStream(int width, int height) override;
};
