// Split scrolling: tex copied into in with its halves rotated by independent offsets.
#pragma once

#include "graph/plugin.h"

class Shift : public Stream {
public:
    static const ParamTable params;  // what it reads from its statement
    PlugIn *in, *tex;       // streams, not owned
    PlugIn *x1, *x2, *y1, *y2;  // offsets, 0 when absent
    PlugIn *type;           // 0 horizontal, anything else vertical

    // Looks up in, tex, type, x1, y1, x2, y2 in that order.
    Shift(PlugInEntry *entry, PlugIn *next);
    // Asks in, tex, then type, x1, x2, y1, y2; returns in's image.
    IndexedImage *GetStream(int width, int height) override;
};
