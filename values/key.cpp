#include "values/key.h"

#include "base/state.h"
#include "graph/params.h"
#include "values/keycode.h"

static const float KEY_DEFAULT_STEP = 0.1f;

Key::Key(PlugInEntry *entry, PlugIn *next) : Value(entry, next) {
    incKey = val_KeyCode(this, entry, " inc=");
    decKey = val_KeyCode(this, entry, " dec=");
    min = lst_Value(entry, " min=", 0.0f);
    start = lst_Value(entry, " start=", 0.0f);
    max = lst_Value(entry, " max=", 1.0f);
    step = lst_Value(entry, " step=", KEY_DEFAULT_STEP);
    current = start->GetValue();
}

float Key::GetValue() {
    ValueRequest request(this);
    float high = max->GetValue();
    float low = min->GetValue();
    float delta = step->GetValue();
    if (keyHit[KEY_RESET]) current = start->GetValue();
    if (keyHit[incKey]) current = current + delta;
    if (keyHit[decKey]) current = current - delta;
    if (current > high) current = high;
    if (current < low) current = low;
    return current;
}
