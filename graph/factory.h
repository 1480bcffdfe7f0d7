// The table of statement type names and the classes they build, as the factory sees it, and
// plg_Get, which builds a statement's plug-in.
#pragma once

#include "graph/param_table.h"
#include "graph/statement.h"

class PlugIn;

typedef PlugIn *(*PlugInBuilder)(PlugInEntry *entry, PlugIn *next);

struct PlugInType {
    const char *name;       // as written in a statement, lower case
    PlugInBuilder build;    // new ClassName(entry, next)
    const ParamTable *params;  // what it reads from its statement
    // Whether a value of this type may be asked ahead, at any time a tool chooses, without
    // changing what the scene shows: it keeps no state, its value depends on the scene time
    // alone (and on the values it names, which must be such too). False for streams.
    bool askAhead;
    // Whether it makes pictures (a stream) rather than numbers (a value): a stream parameter
    // names a statement of the first kind, a value parameter one of the second.
    bool stream = false;
};

// The types statements may name, tested in the table's order; the table must live as long as
// it is in use. The program's table is set by typ_Register (program/plugin_types.h).
void fac_SetTypes(const PlugInType *types, int count);

// The type whose name equals name exactly, or nullptr.
const PlugInType *fac_Find(const char *name);

// The type name nearest to name, for a hint when name is no type (graph/near_name.h; the case
// counts, so "Screen" finds "screen"), or nullptr when none is near enough.
const char *fac_Nearest(const char *name);

// Finds the statement labelled label in the list and builds (or shares) its plug-in.
PlugIn *plg_Get(PlugInEntry *list, const char *label);
