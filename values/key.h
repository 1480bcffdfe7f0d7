// A number steered from the keyboard: one key raises it by a step, another lowers it, it stays
// between its bounds, and the space bar puts it back to its start value. The state changes on
// every request, not once per frame.
#pragma once

#include "graph/plugin.h"

class Key : public Value {
public:
    static const ParamTable params;  // what it reads from its statement
    PlugIn *max;    // requested on every request
    PlugIn *min;    // requested on every request
    PlugIn *start;  // requested at construction and on a space-bar reset
    PlugIn *step;   // requested on every request
    float current;
    int32_t incKey;
    int32_t decKey;

    // Reads inc, dec, then the inputs min, start, max, step; requests start once.
    Key(PlugInEntry *entry, PlugIn *next);
    // Requests max, min, step, and start when the space bar was hit.
    float GetValue() override;
};
