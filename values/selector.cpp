#include "values/selector.h"

#include <cstdio>

#include "driver/state.h"
#include "graph/number.h"
#include "graph/params.h"
#include "values/keycode.h"

enum { SEL_NAME_SIZE = 24 };  // " v4096=" and the like

Selector::Selector(PlugInEntry *entry, PlugIn *next)
    : Value(entry, next), current(0), incKey(0), decKey(0) {
    char name[SEL_NAME_SIZE];
    num = num_Trunc(lst_Float(entry, " num=", 0.0f));
    type = lst_Value(entry, " type=", 0.0f);
    time = lst_Value(entry, " time=", 0.0f);
    mode = num_Trunc(type->GetValue());
    if (num < 2) plg_Fail(this, "number of forked streams must be grater then 1");
    // Every input is looked up, present or not; a bound keeps a stray num= from building
    // millions of defaults.
    if (num > SEL_MAX_INPUTS) plg_Fail(this, "number of forked streams above 4096");
    inputs.reset(new PlugIn *[num]());
    switch (mode) {
    case SEL_DIRECT_KEYS:
        keys.reset(new int32_t[num]);
        for (int i = 1; i <= num; i++) {
            snprintf(name, sizeof name, " k%d=", i);
            keys[i - 1] = val_KeyCode(this, entry, name);
        }
        break;
    case SEL_STEP_KEYS:
        incKey = val_KeyCode(this, entry, " inc=");
        decKey = val_KeyCode(this, entry, " dec=");
        break;
    case SEL_CYCLE_KEY:
        incKey = val_KeyCode(this, entry, " key=");
        break;
    case SEL_TIME_TABLE:
        times.reset(new float[num]);
        for (int i = 1; i <= num; i++) {
            snprintf(name, sizeof name, " t%d=", i);
            times[i - 1] = lst_Float(entry, name, 0.0f);
        }
        break;
    default:
        plg_Fail(this, "unknown type");
    }
    for (int i = 1; i <= num; i++) {
        snprintf(name, sizeof name, " v%d=", i);
        inputs[i - 1] = lst_Value(entry, name, 0.0f);
    }
}

float Selector::GetValue() {
    ValueRequest request(this);
    if (keyHit[KEY_RESET] && mode != SEL_TIME_TABLE) current = 0;
    switch (mode) {
    case SEL_STEP_KEYS:
        if (keyHit[decKey]) current--;
        if (keyHit[incKey]) current++;
        break;
    case SEL_DIRECT_KEYS:
        for (int i = 0; i < num; i++) {
            if (keyHit[keys[i]]) current = i;
        }
        break;
    case SEL_CYCLE_KEY:
        if (keyHit[incKey]) current++;
        break;
    default:  // SEL_TIME_TABLE
        for (int i = 0; i < num; i++) {
            if (time->GetValue() > times[i]) current = i;
        }
        break;
    }
    if (current < 0) current = num - 1;
    if (current >= num) current = 0;
    return inputs[current]->GetValue();
}
