// A cut-out animation drawn over in's image, driven by frame= and placed with x= and y=.
#pragma once

#include "graph/plugin.h"
#include "streams/animation.h"

class Blender : public Stream {
public:
    static const ParamTable params;  // what it reads from its statement
    PlugIn *in;              // stream, not owned
    PlugIn *frame, *x, *y;   // 0 when absent
    Animation *animation;    // owned

    // " ani=" names the animation entry; a missing one (or a missing layer picture) is a
    // script error. Then looks up in, frame, x, y.
    Blender(PlugInEntry *entry, PlugIn *next);
    ~Blender() override;
    // Asks in, then frame, y, x; returns in's image with the animation drawn.
    IndexedImage *GetStream(int width, int height) override;
};
