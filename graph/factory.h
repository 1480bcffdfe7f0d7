// The table of statement type names and the classes they build.
#pragma once

#include "graph/entry.h"

class PlugIn;

typedef PlugIn *(*PlugInBuilder)(PlugInEntry *entry, PlugIn *next);

struct PlugInType {
    const char *name;       // as written in a statement, lower case
    PlugInBuilder build;    // new ClassName(entry, next)
};

// The type whose name equals name exactly, or nullptr.
const PlugInType *fac_Find(const char *name);

// The statement whose plug-in is being built innermost, or nullptr when no build is under way.
const PlugInEntry *fac_Building(void);
