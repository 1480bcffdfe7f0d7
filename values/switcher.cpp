/*
 * Keeps a selected index and moves it by key flags or by a table of times. swi_Read must run
 * first: it checks num, then fills just the members its mode uses, which swi_Select reads by the
 * same mode. The index lasts between calls, so each call moves on from the previous result.
 */
#include "values/switcher.h"

#include "graph/params.h"
#include "values/keycode.h"

static_assert(SWI_MAX_INPUTS == 4096, "the failure message names the bound");

void swi_Read(Switcher *s, PlugIn *plugin, PlugInEntry *entry, const SwitchRows &rows, int num, int mode,
              SwitchKeyReader readKey, SwitchNaN nan) {
    s->mode = mode;
    s->num = num;
    s->current = 0;
    s->nanRule = nan;
    if (num < 2) plg_Fail(plugin, "number of forked streams must be grater then 1");
    if (num > SWI_MAX_INPUTS) plg_Fail(plugin, "number of forked streams above 4096");
    switch (mode) {
    case SWI_DIRECT_KEYS:
        s->keys.reset(new int32_t[num]);
        for (int i = 1; i <= num; i++) s->keys[i - 1] = readKey(plugin, entry, *rows.keys, i);
        break;
    case SWI_STEP_KEYS:
        s->incKey = readKey(plugin, entry, *rows.inc, 0);
        s->decKey = readKey(plugin, entry, *rows.dec, 0);
        break;
    case SWI_CYCLE_KEY:
        s->incKey = readKey(plugin, entry, *rows.key, 0);
        break;
    case SWI_TIME_TABLE:
        s->times.reset(new float[num]);
        for (int i = 1; i <= num; i++) s->times[i - 1] = lst_Float(entry, *rows.times, i);
        break;
    default:
        plg_Fail(plugin, "unknown type");
    }
}

// A NaN time compares false with everything, so each rule says on its own which way it goes.
static bool Passed(SwitchNaN nan, float time, float switching) {
    return nan == SWI_NAN_PASSES_ALL ? !(time <= switching) : time > switching;
}

int swi_Select(Switcher *s, const uint8_t *hits, PlugIn *time) {
    if (hits[KEY_RESET] && s->mode != SWI_TIME_TABLE) s->current = 0;
    switch (s->mode) {
    case SWI_STEP_KEYS:
        // Both keys in one frame cancel out, since wrapping waits until the end: from 0 down to -1
        // and back to 0.
        if (hits[s->decKey]) s->current--;
        if (hits[s->incKey]) s->current++;
        break;
    case SWI_DIRECT_KEYS:
        // The loop does not stop at a hit, so of several keys hit together the highest input wins.
        for (int i = 0; i < s->num; i++) {
            if (hits[s->keys[i]]) s->current = i;
        }
        break;
    case SWI_CYCLE_KEY:
        if (hits[s->incKey]) s->current++;
        break;
    default:  // SWI_TIME_TABLE
        // The last match wins here too: with times 1, 5, 3 and time 4, index 2 is selected. When
        // no time is passed, the previous selection stays.
        for (int i = 0; i < s->num; i++) {
            if (Passed(s->nanRule, plg_Value(time), s->times[i])) s->current = i;
        }
        break;
    }
    if (s->current < 0) s->current = s->num - 1;
    if (s->current >= s->num) s->current = 0;
    return s->current;
}
