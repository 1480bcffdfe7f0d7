// Symmetric pictures: a half- or quarter-size tex image written with its mirror images over in.
#pragma once

#include "graph/plugin.h"

class Mirror : public Stream {
public:
    static const ParamTable params;  // what it reads from its statement
    PlugIn *in, *tex;  // streams, not owned
    PlugIn *level;     // " level=", 2 when absent

    Mirror(PlugInEntry *entry, PlugIn *next);
    // Asks level, then tex at the size the level needs, then in; returns in's image.
    IndexedImage *GetStream(int width, int height) override;
};
