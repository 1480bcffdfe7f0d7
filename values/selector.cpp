/*
 * Returns the current value of one input out of num, leaving the choice to the shared switcher.
 * The constructor hands the switcher its mode and its keys or times, then looks up the inputs;
 * GetValue lets the switcher move its selection and asks the chosen input. The selection lives in
 * choice and carries over, so every call counts as a step: a key flag still set at a second call
 * acts again.
 */
#include "values/selector.h"

#include "base/number.h"
#include "base/state.h"
#include "graph/inputs.h"
#include "graph/params.h"
#include "values/keycode.h"

enum {  // the rows of selectorRows
    SELECTOR_ROW_NUM, SELECTOR_ROW_TYPE, SELECTOR_ROW_TIME, SELECTOR_ROW_V,
    SELECTOR_ROW_INC, SELECTOR_ROW_DEC, SELECTOR_ROW_K, SELECTOR_ROW_KEY, SELECTOR_ROW_T,
};
static const ParamRow selectorRows[] = {
    {"num", PARAM_NUMBER, "0", "2..4096", "how many values there are to choose from", {true, 2, 4096}},
    {"type", PARAM_VALUE, "0", "0..3", "how they are switched: 0 step keys, 1 a key each, 2 one cycling key, 3 a table of times", {true, 0, 3, PAR_CHOICES(par_SwitchChoices)}},
    {"time", PARAM_VALUE, "0", "seconds", "type 3: the time held against t1, t2, ..."},
    {"v<n>", PARAM_VALUE, "0", "any", "value n, for n from 1 to num"},
    {"inc", PARAM_KEY, "0 (never)", "'c or 0..255", "type 0: the key that selects the next input", PAR_KEY_LIMITS},
    {"dec", PARAM_KEY, "0 (never)", "'c or 0..255", "type 0: the key that selects the previous input", PAR_KEY_LIMITS},
    {"k<n>", PARAM_KEY, "0 (never)", "'c or 0..255", "type 1: the key that selects input n", PAR_KEY_LIMITS},
    {"key", PARAM_KEY, "0 (never)", "'c or 0..255", "type 2: the one key that steps through the inputs, wrapping", PAR_KEY_LIMITS},
    {"t<n>", PARAM_NUMBER, "0", "seconds", "type 3: input n is selected once time= has passed this"},
};
const ParamTable Selector::params = {
    "One of several values, switched by keys or by a table of times; only the chosen one is asked.",
    selectorRows, (int)(sizeof selectorRows / sizeof selectorRows[0])};

static const SwitchRows selectorSwitching = {
    &selectorRows[SELECTOR_ROW_INC], &selectorRows[SELECTOR_ROW_DEC], &selectorRows[SELECTOR_ROW_K],
    &selectorRows[SELECTOR_ROW_KEY], &selectorRows[SELECTOR_ROW_T],
};

Selector::Selector(PlugInEntry *entry, PlugIn *next) : Value(entry, next) {
    int num = num_Trunc(lst_Float(entry, selectorRows[SELECTOR_ROW_NUM]));
    type = lst_Value(entry, selectorRows[SELECTOR_ROW_TYPE]);
    time = lst_Value(entry, selectorRows[SELECTOR_ROW_TIME]);
    // This comes before the array is allocated because swi_Read rejects a num outside 2 to 4096.
    // The mode is taken from type here once, so a type that varies later has no effect.
    swi_Read(&choice, this, entry, selectorSwitching, num, num_Trunc(plg_Value(type)), val_KeyCode, SWI_NAN_PASSES_NONE);
    inputs.reset(new PlugIn *[num]());
    // Parameter names count from 1 and the array from 0, so v1 lands in inputs[0], the input
    // selected at the start.
    for (int i = 1; i <= num; i++) inputs[i - 1] = lst_Value(entry, selectorRows[SELECTOR_ROW_V], i);
}

float Selector::GetValue() {
    ValueRequest request(this);
    return plg_Value(inputs[swi_Select(&choice, keyHit, time)]);
}
