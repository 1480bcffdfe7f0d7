#include "values/integral.h"

#include <cmath>

#include "base/state.h"
#include "graph/inputs.h"

enum { INTEGRAL_ROW_IN };  // the rows of integralRows
static const ParamRow integralRows[] = {
    {"in", PARAM_VALUE, "1", "any", "the rate: how much is added each second of the scene"},
};
const ParamTable Integral::params = {
    "The sum of a value over the scene's time, from 0 when the scene starts: a speed in, a distance out.",
    integralRows, (int)(sizeof integralRows / sizeof integralRows[0])};

Integral::Integral(PlugInEntry *entry, PlugIn *next)
    : Value(entry, next), in(lst_Value(entry, integralRows[INTEGRAL_ROW_IN])), sum(0), askedAt(0), rate(0), started(false) {}

float Integral::GetValue() {
    ValueRequest request(this);
    double now = tim_SceneTime();
    double r = plg_Value(in);
    // A rate that is no number adds nothing: one bad frame must not spoil the rest of the scene.
    if (!std::isfinite(r)) r = 0;
    if (!started || now < askedAt) {
        // The scene started (again), or its time was moved back: the rate before this request
        // is not known, so it counts as this one since time 0.
        sum = r * now;
        started = true;
    } else {
        sum += (rate + r) * 0.5 * (now - askedAt);
    }
    askedAt = now;
    rate = r;
    return (float)sum;
}
