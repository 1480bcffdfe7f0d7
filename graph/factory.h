// The table of statement type names and the classes they build, as the factory sees it.
#pragma once

#include "graph/entry.h"
#include "graph/param_table.h"

class PlugIn;

typedef PlugIn *(*PlugInBuilder)(PlugInEntry *entry, PlugIn *next);

struct PlugInType {
    const char *name;       // as written in a statement, lower case
    PlugInBuilder build;    // new ClassName(entry, next)
    const ParamTable *params;  // what it reads from its statement
};

// The types statements may name, tested in the table's order; the table must live as long as
// it is in use. The program's table is set by typ_Register (program/plugin_types.h).
void fac_SetTypes(const PlugInType *types, int count);

// The type whose name equals name exactly, or nullptr.
const PlugInType *fac_Find(const char *name);

// The statement whose plug-in is being built innermost, or nullptr when no build is under way.
const PlugInEntry *fac_Building(void);
