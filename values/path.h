// A curve through control values played back at a time position, then scaled and offset.
#pragma once

#include "graph/plugin.h"
#include "values/spline.h"

class Path : public Value {
public:
    static const ParamTable params;  // what it reads from its statement
    PlugIn *time;   // position, in control-value steps
    PlugIn *org;    // offset added to the sample
    PlugIn *scale;  // factor applied to the sample
    int32_t type;   // SplineType
    int32_t num;    // control values
    SplineTable *table;  // owned

    // Reads num, requests type once, checks both, builds the table from the rest of the
    // parameters after " y=", then looks up time, org and scale.
    Path(PlugInEntry *entry, PlugIn *next);
    ~Path() override;
    // Requests time, scale, org; returns org + scale * sample.
    float GetValue() override;
};
