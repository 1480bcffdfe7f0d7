// Picture-in-picture: pastes win's image into a rectangle of in's. When win's own graph asks
// for this Window again, it receives a copy of that rectangle as it was before the paste,
// which makes recursive pictures. The copy is made once, at the size first asked.
#pragma once

#include "graph/plugin.h"

class Window : public Stream {
public:
    static const ParamTable params;  // what it reads from its statement
    PlugIn *in, *win;       // streams, not owned
    PlugIn *x, *y;          // rectangle corner in in's image, 0 when absent
    PlugIn *W, *H;          // rectangle size, 320 x 240 when absent
    IndexedImage *lastInput;  // in's image of the evaluation under way, not owned
    IndexedImage *copy;       // owned; made once, at the size of the first request for it
    int busy;                 // 1 while the Window asks its inputs
    int xv, yv, Wv, Hv;       // the values the evaluation under way uses

    // Looks up win, in, x, y, W, H in that order.
    Window(PlugInEntry *entry, PlugIn *next);
    ~Window() override;
    IndexedImage *GetStream(int width, int height) override;

private:
    IndexedImage *Copy(int width, int height);
};
