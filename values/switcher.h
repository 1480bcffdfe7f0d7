// The switching that Selector (among values) and Fork (among streams) share: the mode codes, the
// parameters of each mode, the reset key, the order in which keys are tested, and the
// wrap-around of the selection. The plug-ins read their own inputs and their own key codes.
//
// Modes: 0 step keys (" inc=", " dec="), 1 a key per input (" k1=", " k2=", ...), 2 one cycling
// key (" key="), 3 a table of switching times (" t1=", " t2=", ...) against a time input.
#pragma once

#include <cstdint>
#include <memory>

#include "graph/plugin.h"

enum SwitchMode {
    SWI_STEP_KEYS = 0,
    SWI_DIRECT_KEYS = 1,
    SWI_CYCLE_KEY = 2,
    SWI_TIME_TABLE = 3
};

// Every input is looked up, present or not, and each absent one gets a default of its own; the
// bound keeps a stray num= from building millions of them.
enum { SWI_MAX_INPUTS = 4096 };

// How a time that is not a number compares with the switching times: a Selector's time passes
// none of them, a Fork's passes every one.
enum SwitchNaN { SWI_NAN_PASSES_NONE = 0, SWI_NAN_PASSES_ALL = 1 };

// The key code of the parameter of entry that row names (member n of a family such as "k<n>"),
// for plugin (named in a failure).
typedef int (*SwitchKeyReader)(PlugIn *plugin, PlugInEntry *entry, const ParamRow &row, int member);

// The rows of the caller's table that the switching reads: its names and defaults are theirs.
struct SwitchRows {
    const ParamRow *inc;    // "inc"
    const ParamRow *dec;    // "dec"
    const ParamRow *keys;   // "k<n>"
    const ParamRow *key;    // "key"
    const ParamRow *times;  // "t<n>"
};

struct Switcher {
    int32_t mode = SWI_STEP_KEYS;
    int32_t num = 0;
    int32_t current = 0;  // index of the selected input
    int32_t incKey = 0;   // mode 0: next input; mode 2: the one key
    int32_t decKey = 0;   // mode 0: previous input
    std::unique_ptr<int32_t[]> keys;  // mode 1: the key of each input
    std::unique_ptr<float[]> times;   // mode 3: the switching time of each input
    SwitchNaN nanRule = SWI_NAN_PASSES_NONE;  // how a time that is not a number goes
};

// Checks num and mode and reads the parameters of the mode; current starts at 0. Fails through
// plg_Fail(plugin, ...) with "number of forked streams must be grater then 1" (num below 2,
// tested first), "number of forked streams above 4096" or "unknown type" (mode not 0 to 3), and
// with whatever readKey fails with.
void swi_Read(Switcher *s, PlugIn *plugin, PlugInEntry *entry, const SwitchRows &rows, int num, int mode,
              SwitchKeyReader readKey, SwitchNaN nan);

// One frame: the reset key (not in mode 3) goes back to input 0, then the mode moves the
// selection by the key flags hits (256 entries) or, in mode 3, selects the last input in table
// order whose switching time the value of time is above (time is asked anew for every entry);
// a selection past either end wraps to the other. Returns the selected index, 0 to num - 1.
int swi_Select(Switcher *s, const uint8_t *hits, PlugIn *time);
