// The general pixel operator: combines in with tex (and bump), or filters in, by the numbered
// operation op, with the strength Int. Both are asked anew on every request.
#pragma once

#include "graph/plugin.h"

class Mixer : public Stream {
public:
    static const ParamTable params;  // what it reads from its statement
    // Inputs, not owned, looked up in this order.
    PlugIn *in, *tex, *bump;  // streams
    PlugIn *op;               // " op=", 2 when absent
    PlugIn *strength;         // " Int=", 0 when absent
    bool warnedPasses = false;  // a pass count past MIX_MAX_PASSES was warned about

    Mixer(PlugInEntry *entry, PlugIn *next);
    // Asks op, then the images the operation uses (tex, in, bump), then Int. Returns in's
    // image, changed in place (tex's for operation 1).
    IndexedImage *GetStream(int width, int height) override;
};
