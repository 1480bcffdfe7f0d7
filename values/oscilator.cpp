/*
 * Computes one number per call from six inputs: a function code, a time and four shaping values.
 * The constructor looks the inputs up through the rows of a parameter table, and GetValue asks
 * them again at every call, so even the function may change while the scene runs. No phase is
 * accumulated between calls: the result follows from the inputs and the clock alone, so a jump in
 * time needs no reset.
 */
#include "values/oscilator.h"

#include <cmath>

#include "base/number.h"
#include "base/state.h"
#include "graph/inputs.h"

static const ParamChoice oscilatorShapes[] = {
    {0, "sawtooth"}, {1, "sine"}, {2, "square"}, {3, "step"}, {4, "line"},
};
// These names index oscilatorRows, so both must keep the same order; a row put into only one of
// them makes the constructor look up the wrong parameter.
enum {  // the rows of oscilatorRows
    OSCILATOR_ROW_FCE, OSCILATOR_ROW_AMP, OSCILATOR_ROW_ADD, OSCILATOR_ROW_FREQ, OSCILATOR_ROW_PHASE, OSCILATOR_ROW_TIME,
};
static const ParamRow oscilatorRows[] = {
    {"fce", PARAM_VALUE, "1", "0..4", "the function of time t: 0 sawtooth, rising from phase to phase + amp over each 1/freq s, then back at once; 1 sine, add + amp sin(2 pi freq t + phase); 2 square, add + amp while that sine is above 0, add - amp else (so add - amp at t = 0); 3 step, 0 until t passes amp, then 1; 4 line, t freq + phase", {true, 0, 4, PAR_CHOICES(oscilatorShapes)}},
    {"amp", PARAM_VALUE, "1", "any", "how far the sawtooth rises, and the sine and square swing either side of add; for the step, the time it steps from 0 to 1"},
    {"add", PARAM_VALUE, "0", "any", "added to the sine and the square; the other functions leave it out"},
    {"freq", PARAM_VALUE, "1", "any", "periods a second; the line's slope"},
    {"phase", PARAM_VALUE, "0", "radians, or any", "the sine's and square's phase in radians (pi/2 starts the sine at its top); added to the sawtooth's and the line's value"},
    {"time", PARAM_VALUE, "0 (the scene clock)", "seconds", "the time the function is of; 0 or less takes the scene clock"},
};
const ParamTable Oscilator::params = {
    "A function of time: sawtooth, sine, square, step or line, on the scene clock or a time of its own.",
    oscilatorRows, (int)(sizeof oscilatorRows / sizeof oscilatorRows[0])};

static const double OSC_TWO_PI = 6.28318530718;

Oscilator::Oscilator(PlugInEntry *entry, PlugIn *next)
    : Value(entry, next),
      fce(lst_Value(entry, oscilatorRows[OSCILATOR_ROW_FCE])),
      amp(lst_Value(entry, oscilatorRows[OSCILATOR_ROW_AMP])),
      add(lst_Value(entry, oscilatorRows[OSCILATOR_ROW_ADD])),
      freq(lst_Value(entry, oscilatorRows[OSCILATOR_ROW_FREQ])),
      phase(lst_Value(entry, oscilatorRows[OSCILATOR_ROW_PHASE])),
      time(lst_Value(entry, oscilatorRows[OSCILATOR_ROW_TIME])) {}

float Oscilator::GetValue() {
    ValueRequest request(this);
    // Inputs may be stateful, so every one is requested on every call, used or not.
    int code = num_Trunc(plg_Value(fce));
    double a = plg_Value(amp);
    double d = plg_Value(add);
    float timeValue = plg_Value(time);
    double f = plg_Value(freq);
    double p = plg_Value(phase);
    // Only a time above 0 replaces the scene clock, so an input of exactly 0, or a NaN, gives the
    // scene's time.
    double t = timeValue > 0.0f ? timeValue : (float)tim_SceneTime();

    switch (code) {
    case OSC_SAWTOOTH: {
        // q counts the whole periods behind t, and q / f is where the current one began. With amp
        // 2, freq 0.5, phase 1 and t 3, q is 1, the period began at 2 s and the result is 2 * 0.5
        // * (3 - 2) + 1 = 2.
        int q = num_Trunc(t * f);
        return (float)(a * f * (t - q / f) + p);
    }
    case OSC_SINE:
        return (float)(a * sin(OSC_TWO_PI * f * t + p) + d);
    case OSC_SQUARE:
        return (float)(sin(OSC_TWO_PI * f * t + p) > 0.0 ? d + a : d - a);
    case OSC_STEP:
        return t > a ? 1.0f : 0.0f;
    case OSC_LINEAR:
        return (float)(t * f + p);
    default:
        plg_Fail(this, "unsupported function");
    }
}
