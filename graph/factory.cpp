// The factory: the table of type names it is given, and plg_Get, which finds a statement by
// label and builds (or shares) its plug-in.
//
// A private statement is built anew for every reference, so one that needs itself while it is
// being built, with no shared statement on the way, would recurse forever; that is a script
// error. Through a shared statement the cycle closes on the shared instance and is allowed.
#include "graph/factory.h"

#include <cstring>

#include "graph/failure.h"
#include "graph/near_name.h"
#include "graph/plugin.h"
#include "graph/words.h"

namespace {

// The table of types the program set (program/plugin_types.cpp), in the order the names are
// tested.
const PlugInType *types = nullptr;
int typeCount = 0;

// Depth of the statement build under way (0 when none) and depth of the innermost shared
// statement being built; an entry's building field holds the depth at which it is being built.
thread_local int buildDepth = 0;
thread_local int sharedDepth = 0;

// Every reference to a private statement builds a new copy, so statements that each name the
// next one twice make a graph that doubles with every statement; the graph built by one outer
// plg_Get is bounded instead.
enum { PLG_MAX_GRAPH_BUILDS = 1 << 16 };
thread_local int graphBuilds = 0;

// Marks a statement as being built for as long as its constructor runs, also when a script
// error unwinds through it (a test's exit hook); a build that does not finish leaves the
// statement's instance as it was.
//
// A private statement may be built again inside its own build, through a shared statement that
// refers back to it. Each such inner plug-in becomes the instance for a moment, with whatever
// was the instance then as its next: the outer plug-in under construction, or a Calculator that
// the inputs chain owns. The outermost build of the statement therefore gathers the inner ones
// into its own chain (outer, inner ones newest first, then the earlier instances), so that the
// statement owns each plug-in exactly once.
struct BuildMark {
    PlugInEntry *entry;
    PlugIn *savedInstance;
    int32_t savedBuilding;
    int savedShared;
    BuildMark *parent;
    const PlugInEntry *savedBuildingStatement;  // what failures named before this build
    BuildMark *outermost;          // the first build of this entry among the open ones
    PlugIn *innerBuilt = nullptr;  // outermost only: the inner builds, newest first
    bool finished = false;

    static thread_local BuildMark *top;

    explicit BuildMark(PlugInEntry *e)
        : entry(e), savedInstance(e->instance), savedBuilding(e->building), savedShared(sharedDepth),
          parent(top), savedBuildingStatement(err_SetBuilding(e)), outermost(this) {
        if (entry->building) {
            for (BuildMark *m = parent; m; m = m->parent) {
                if (m->entry == entry) outermost = m;
            }
        }
        top = this;
        buildDepth++;
        entry->building = buildDepth;
        if (entry->binding == 2) sharedDepth = buildDepth;
    }

    void Finish(PlugIn *plugin) {
        plugin->constructing = 0;
        if (outermost != this) {
            plugin->next = outermost->innerBuilt ? outermost->innerBuilt : outermost->savedInstance;
            outermost->innerBuilt = plugin;
        } else if (innerBuilt) {
            plugin->next = innerBuilt;
        }
        entry->instance = plugin;
        finished = true;
    }

    ~BuildMark() {
        top = parent;
        err_SetBuilding(savedBuildingStatement);
        buildDepth--;
        sharedDepth = savedShared;
        entry->building = savedBuilding;
        if (finished) return;
        entry->instance = savedInstance;
        // Unwinding: the inner builds are finished plug-ins that no chain will hold.
        for (PlugIn *p = innerBuilt; p && p != savedInstance;) {
            PlugIn *next = p->next;
            p->next = nullptr;
            delete p;
            p = next;
        }
    }
};

thread_local BuildMark *BuildMark::top = nullptr;

}  // namespace

void fac_SetTypes(const PlugInType *table, int count) {
    types = table;
    typeCount = table ? count : 0;
}

const PlugInType *fac_Find(const char *name) {
    for (int i = 0; i < typeCount; i++) {
        if (strcmp(types[i].name, name) == 0) return &types[i];
    }
    return nullptr;
}

const char *fac_Nearest(const char *name) {
    NearName near;
    near_Start(&near, name);
    for (int i = 0; i < typeCount; i++) near_Offer(&near, types[i].name, types[i].name);
    return near_Best(&near);
}

PlugIn *plg_Get(PlugInEntry *list, const char *label) {
    PlugInEntry *entry = list;
    while (entry && strcmp(entry->label, label) != 0) entry = entry->next;
    if (!entry) {
        // The statement that asks is never its own hint: naming itself would close a circle.
        const PlugInEntry *asker = BuildMark::top ? BuildMark::top->entry : nullptr;
        NearName near;
        near_Start(&near, label);
        for (const PlugInEntry *e = list; e; e = e->next)
            if (!asker || strcmp(e->label, asker->label) != 0) near_Offer(&near, e->label, e->label);
        const char *hint = near_Best(&near);
        if (hint) lst_Fatal(nullptr, FAC_WORDS_NO_LABEL WORDS_DID_YOU_MEAN, label, hint);
        lst_Fatal(nullptr, FAC_WORDS_NO_LABEL, label);
    }
    const PlugInType *type = fac_Find(entry->type);
    if (!type) {
        const char *hint = fac_Nearest(entry->type);
        if (hint) lst_Fatal(entry, FAC_WORDS_NO_PLUGIN WORDS_DID_YOU_MEAN, entry->type, hint);
        lst_Fatal(entry, FAC_WORDS_NO_PLUGIN, entry->type);
    }
    if (entry->binding == 2 && entry->instance) return entry->instance;
    if (entry->building > sharedDepth) {
        lst_Fatal(entry, "plg_Get(): statement '%s' refers to itself", entry->label);
    }
    if (buildDepth == 0) graphBuilds = 0;
    if (++graphBuilds > PLG_MAX_GRAPH_BUILDS) {
        lst_Fatal(entry, "plg_Get(): more than %d plugins built for '%s'", PLG_MAX_GRAPH_BUILDS,
                  entry->label);
    }
    BuildMark mark(entry);
    PlugIn *plugin = type->build(entry, entry->instance);
    mark.Finish(plugin);
    return plugin;
}
