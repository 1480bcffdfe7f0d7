// A picture from the archive, returned at whatever size it is asked for.
#pragma once

#include "graph/plugin.h"

class Texture : public Stream {
public:
    static const ParamTable params;  // what it reads from its statement
    IndexedImage *picture;  // owned; rescaled in place of the old one on a size change

    // " in=" names the PNG entry; a missing or unreadable one is a script error.
    Texture(PlugInEntry *entry, PlugIn *next);
    ~Texture() override;
    IndexedImage *GetStream(int width, int height) override;
};
