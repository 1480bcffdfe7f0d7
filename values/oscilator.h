// A periodic or linear function of time: sawtooth, sine, square, step or line, on the scene
// clock or on a time input.
#pragma once

#include "graph/plugin.h"

enum OscilatorFunction {
    OSC_SAWTOOTH = 0,
    OSC_SINE = 1,
    OSC_SQUARE = 2,
    OSC_STEP = 3,
    OSC_LINEAR = 4
};

class Oscilator : public Value {
public:
    static const ParamTable params;  // what it reads from its statement
    // Inputs, not owned; looked up in this order.
    PlugIn *fce;    // function code
    PlugIn *amp;    // amplitude; the switching time of the step
    PlugIn *add;    // offset of sine and square
    PlugIn *freq;   // periods per second; slope of the line
    PlugIn *phase;  // radians for sine and square; offset of sawtooth and line
    PlugIn *time;   // time source; 0 or less selects the scene clock

    Oscilator(PlugInEntry *entry, PlugIn *next);
    // Requests every input once, in the order fce, amp, add, time, freq, phase.
    float GetValue() override;
};
