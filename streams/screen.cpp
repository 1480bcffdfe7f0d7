#include "streams/screen.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "driver/screen.h"
#include "driver/state.h"
#include "graph/number.h"
#include "graph/params.h"

enum { SCREEN_NAME_SIZE = 256 };

Screen::Screen(PlugInEntry *entry, PlugIn *next) : Stream(entry, next), input(nullptr), palette(nullptr) {
    renderWidth = num_Trunc(lst_Float(entry, " xres=", 320));
    renderHeight = num_Trunc(lst_Float(entry, " yres=", 240));
    x = num_Trunc(lst_Float(entry, " x=", 0));
    y = num_Trunc(lst_Float(entry, " y=", 0));
    showWidth = num_Trunc(lst_Float(entry, " w=", (float)renderWidth));
    showHeight = num_Trunc(lst_Float(entry, " h=", (float)renderHeight));
    char name[SCREEN_NAME_SIZE];
    strncpy(name, lst_String(entry, " pal="), sizeof name - 1);
    name[sizeof name - 1] = '\0';
    if (!name[0]) lst_Fatal(entry, "screen without palette (pal=)");
    // Held here until the input is found, so a script error there does not lose it.
    std::unique_ptr<Palette, void (*)(void *)> loaded(pal_Load(name), free);
    if (!loaded) lst_Fatal(entry, "palette '%s' not found", name);
    input = lst_Stream(entry, " in=");
    palette = loaded.release();
}

Screen::~Screen() { free(palette); }

IndexedImage *Screen::GetStream(int width, int) {
    IndexedImage *image = input->GetStream(renderWidth, renderHeight);
    if (width != 0 && image)
        gfx_Show(image, palette, fadeLevel != 0, fadeLevel, showWidth, showHeight, x, y);
    return nullptr;
}
