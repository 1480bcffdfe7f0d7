// Feedback: a persistent image that the Loop's own input chain reads and draws into, frame
// after frame (trails, smears, recursive pictures).
#pragma once

#include "graph/plugin.h"

enum { LOOP_EVALUATING = 2, LOOP_IDLE = 3 };
enum { LOOP_CENTRE = 0, LOOP_SCALE = 1 };

class Loop : public Stream {
public:
    static const ParamTable params;  // what it reads from its statement
    PlugIn *in;             // " in=", not owned
    PlugIn *type;           // " type=": how an input of another size is brought in
    int state;              // LOOP_IDLE or LOOP_EVALUATING
    IndexedImage *stored;   // owned; made by the first request from the chain

    Loop(PlugInEntry *entry, PlugIn *next);
    ~Loop() override;
    IndexedImage *GetStream(int width, int height) override;
};
