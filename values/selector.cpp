#include "values/selector.h"

#include <cstdio>

#include "base/number.h"
#include "base/state.h"
#include "graph/params.h"
#include "values/keycode.h"

enum { SEL_NAME_SIZE = 24 };  // " v4096=" and the like

Selector::Selector(PlugInEntry *entry, PlugIn *next) : Value(entry, next) {
    char name[SEL_NAME_SIZE];
    int num = num_Trunc(lst_Float(entry, " num=", 0.0f));
    type = lst_Value(entry, " type=", 0.0f);
    time = lst_Value(entry, " time=", 0.0f);
    swi_Read(&choice, this, entry, num, num_Trunc(type->GetValue()), val_KeyCode, SWI_NAN_PASSES_NONE);
    inputs.reset(new PlugIn *[num]());
    for (int i = 1; i <= num; i++) {
        snprintf(name, sizeof name, " v%d=", i);
        inputs[i - 1] = lst_Value(entry, name, 0.0f);
    }
}

float Selector::GetValue() {
    ValueRequest request(this);
    return inputs[swi_Select(&choice, keyHit, time)]->GetValue();
}
