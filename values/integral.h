// The sum of a value over the scene's time: a rate in, how far it has taken things out. Each
// request adds the step since the one before (the trapezoid of the two rates), so a rate that
// changes moves the sum on without a jump, and at any frame rate the sum is the same to within
// one frame's step. It starts at 0 with the scene.
#pragma once

#include "graph/plugin.h"

class Integral : public Value {
public:
    static const ParamTable params;  // what it reads from its statement
    PlugIn *in;      // the rate, per second of scene time; asked on every request
    double sum;      // up to the scene time of the last request
    double askedAt;  // that scene time
    double rate;     // in's value then
    bool started;    // false until the first request

    Integral(PlugInEntry *entry, PlugIn *next);
    float GetValue() override;
};
