// Key codes of statement parameters: a single quote and the character ("'a"), or a numeric input
// requested once. Codes index keyHit; 0, the default, is a key that is never hit.
#pragma once

#include "graph/param_table.h"
#include "graph/plugin.h"

enum {
    KEY_CODE_COUNT = 256,
    KEY_RESET = 32  // the space bar: back to the start value or the first input
};

// The code of the parameter of entry that row names (member n of a family such as "k<n>"), for
// the plug-in being built (named in the failure); absent, the row's default. A numeric code
// outside 0 to 255 fails with "scan code out of range".
int val_KeyCode(PlugIn *plugin, PlugInEntry *entry, const ParamRow &row, int member = 0);
