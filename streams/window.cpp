#include "streams/window.h"

#include "base/number.h"
#include "graph/inputs.h"

enum { WINDOW_ROW_WIN, WINDOW_ROW_IN, WINDOW_ROW_X, WINDOW_ROW_Y, WINDOW_ROW_W, WINDOW_ROW_H };  // windowRows
static const ParamRow windowRows[] = {
    {"win", PARAM_STREAM, "a blank canvas", "any stream", "the picture pasted, asked at w x h; asking for this window again from inside win gives the rectangle as it was"},
    {"in", PARAM_STREAM, "a blank canvas", "any stream", "the picture pasted into in place, asked at the window's own size"},
    {"x", PARAM_VALUE, "0", "pixels", "the rectangle's left edge in in's picture", {true}},
    {"y", PARAM_VALUE, "0", "pixels", "its top edge", {true}},
    {"w", PARAM_VALUE, "320", "pixels", "its width", {true}},
    {"h", PARAM_VALUE, "240", "pixels", "its height", {true}},
};
const ParamTable Window::params = {
    "Picture in picture: win's picture pasted into a rectangle of in's; win may show the window itself.",
    windowRows, (int)(sizeof windowRows / sizeof windowRows[0])};

Window::Window(PlugInEntry *entry, PlugIn *next)
    : Stream(entry, next), lastInput(nullptr), copy(nullptr), busy(0), xv(0), yv(0), Wv(0), Hv(0) {
    win = lst_Stream(entry, windowRows[WINDOW_ROW_WIN]);
    in = lst_Stream(entry, windowRows[WINDOW_ROW_IN]);
    x = lst_Value(entry, windowRows[WINDOW_ROW_X]);
    y = lst_Value(entry, windowRows[WINDOW_ROW_Y]);
    W = lst_Value(entry, windowRows[WINDOW_ROW_W]);
    H = lst_Value(entry, windowRows[WINDOW_ROW_H]);
}

Window::~Window() {
    if (copy) img_Destroy(copy);
}

// The rectangle of the evaluation under way (once in's image is known), into the copy image.
IndexedImage *Window::Copy(int width, int height) {
    if (!copy) copy = img_Create(width, height);
    if (copy && lastInput) img_Blit(lastInput, copy, xv, yv, 0, 0, width, height);
    return copy;
}

IndexedImage *Window::GetStream(int width, int height) {
    if (!busy) {
        xv = num_Trunc(plg_Value(x));
        yv = num_Trunc(plg_Value(y));
        Wv = num_Trunc(plg_Value(W));
        Hv = num_Trunc(plg_Value(H));
    }
    // Any request from inside the evaluation gets the copy, also one at another size than
    // the window's: evaluating again would ask in at that size, and an input that remakes its
    // image on a size change (a blank canvas, a Texture, a Loop) would free the image the
    // outer evaluation is about to paste into.
    if (busy) return Copy(width, height);
    busy = 1;
    lastInput = nullptr;  // in's own graph, asking for the Window, must not see last frame's
    lastInput = plg_Stream(this, in, width, height);
    IndexedImage *pasted = plg_Stream(this, win, Wv, Hv);
    if (lastInput && pasted) img_Blit(pasted, lastInput, 0, 0, xv, yv, Wv, Hv);
    busy = 0;
    return lastInput;
}
