#include "values/key.h"

#include "base/state.h"
#include "graph/inputs.h"
#include "values/keycode.h"

enum { KEY_ROW_INC, KEY_ROW_DEC, KEY_ROW_MIN, KEY_ROW_START, KEY_ROW_MAX, KEY_ROW_STEP };  // keyRows
static const ParamRow keyRows[] = {
    {"inc", PARAM_KEY, "0 (never)", "'c or 0..255", "the key that adds step", PAR_KEY_LIMITS},
    {"dec", PARAM_KEY, "0 (never)", "'c or 0..255", "the key that takes step away", PAR_KEY_LIMITS},
    {"min", PARAM_VALUE, "0", "any", "the lowest it goes"},
    {"start", PARAM_VALUE, "0", "any", "where it starts, and where space puts it back"},
    {"max", PARAM_VALUE, "1", "any", "the highest it goes"},
    {"step", PARAM_VALUE, "0.1", "any", "how much one press changes it"},
};
const ParamTable Key::params = {
    "A number steered by the keyboard: one key raises it, another lowers it, space puts it back.",
    keyRows, (int)(sizeof keyRows / sizeof keyRows[0])};

Key::Key(PlugInEntry *entry, PlugIn *next) : Value(entry, next) {
    incKey = val_KeyCode(this, entry, keyRows[KEY_ROW_INC]);
    decKey = val_KeyCode(this, entry, keyRows[KEY_ROW_DEC]);
    min = lst_Value(entry, keyRows[KEY_ROW_MIN]);
    start = lst_Value(entry, keyRows[KEY_ROW_START]);
    max = lst_Value(entry, keyRows[KEY_ROW_MAX]);
    step = lst_Value(entry, keyRows[KEY_ROW_STEP]);
    current = plg_Value(start);
}

float Key::GetValue() {
    ValueRequest request(this);
    float high = plg_Value(max);
    float low = plg_Value(min);
    float delta = plg_Value(step);
    if (keyHit[KEY_RESET]) current = plg_Value(start);
    if (keyHit[incKey]) current = current + delta;
    if (keyHit[decKey]) current = current - delta;
    if (current > high) current = high;
    if (current < low) current = low;
    return current;
}
