// The factory: one table of type names in the order they are tested, and plg_Get, which finds
// a statement by label and builds (or shares) its plug-in.
//
// A private statement is built anew for every reference, so one that needs itself while it is
// being built, with no shared statement on the way, would recurse forever; that is a script
// error. Through a shared statement the cycle closes on the shared instance and is allowed.
#include "graph/factory.h"

#include <cstring>

#include "graph/params.h"
#include "graph/plugin.h"
#include "values/constant.h"
#include "values/oscilator.h"

namespace {

template <class T>
PlugIn *Build(PlugInEntry *entry, PlugIn *next) {
    return new T(entry, next);
}

const PlugInType plugInTypes[] = {
    {"oscilator", Build<Oscilator>},
    {"constant", Build<Constant>},
};

// Depth of the statement build under way (0 when none) and depth of the innermost shared
// statement being built; an entry's building field holds the depth at which it is being built.
int buildDepth = 0;
int sharedDepth = 0;

// Marks a statement as being built for as long as its constructor runs, also when a script
// error unwinds through it (a test's exit hook).
// A build that does not finish leaves the statement's instance as it was.
struct BuildMark {
    PlugInEntry *entry;
    PlugIn *savedInstance;
    int32_t savedBuilding;
    int savedShared;
    bool finished = false;
    explicit BuildMark(PlugInEntry *e)
        : entry(e), savedInstance(e->instance), savedBuilding(e->building), savedShared(sharedDepth) {
        buildDepth++;
        entry->building = buildDepth;
        if (entry->binding == 2) sharedDepth = buildDepth;
    }
    ~BuildMark() {
        if (!finished) entry->instance = savedInstance;
        entry->building = savedBuilding;
        sharedDepth = savedShared;
        buildDepth--;
    }
};

}  // namespace

const PlugInType *fac_Find(const char *name) {
    for (const PlugInType &type : plugInTypes) {
        if (strcmp(type.name, name) == 0) return &type;
    }
    return nullptr;
}

PlugIn *plg_Get(PlugInEntry *list, const char *label) {
    PlugInEntry *entry = list;
    while (entry && strcmp(entry->label, label) != 0) entry = entry->next;
    if (!entry) lst_Fatal(list, "plg_Get(): label '%s' doesn't exists", label);
    const PlugInType *type = fac_Find(entry->type);
    if (!type) lst_Fatal(entry, "plg_Get(): plugin '%s' doesn't exists", entry->type);
    if (entry->binding == 2 && entry->instance) return entry->instance;
    if (entry->building > sharedDepth) {
        lst_Fatal(entry, "plg_Get(): statement '%s' refers to itself", entry->label);
    }
    BuildMark mark(entry);
    PlugIn *plugin = type->build(entry, entry->instance);
    entry->instance = plugin;
    mark.finished = true;
    return plugin;
}
