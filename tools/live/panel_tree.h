// The graph panel's tree: the statements of a scene as they feed its output, worked out from the
// statements' text alone (no plug-in needs to exist), and which values can be worked out ahead
// of time.
//
// A statement's children are the statements it names: a parameter value that is a label
// (in=h), and every identifier of an [expression] that is one (x1=[clock*speed]). Labels are
// found as the factory finds them: the first statement of the list with that label.
#pragma once
#include <cstddef>
#include <vector>

#include "graph/statement.h"

// Bounds of one tree: a script may nest or share without end, the panel shows this much.
enum { WB_TREE_MAX_DEPTH = 32, WB_TREE_MAX_ROWS = 1024, WB_MAX_REFERENCES = 64 };

struct WbTreeRow {
    const PlugInEntry *entry;
    int depth;     // 0 for the root
    int firstRow;  // the row where a statement shown before is; -1 on its first showing
    bool cut;      // has children, left out: deeper than WB_TREE_MAX_DEPTH
};

// The first statement of list labelled label (length characters of it), or nullptr.
const PlugInEntry *wb_FindLabel(const PlugInEntry *list, const char *label, size_t length);

// The statements entry names, in the order of its parameters, each once (itself included when
// it names itself); at most WB_MAX_REFERENCES.
void wb_References(const PlugInEntry *entry, const PlugInEntry *list, std::vector<const PlugInEntry *> *out);

// The rows of the tree below the statement labelled root, depth first in parameter order. A
// statement met again (shared, or a feedback loop) is a row of its own that points at its first
// showing and is not expanded again. At most WB_TREE_MAX_ROWS rows; empty when no statement
// has the label.
void wb_BuildTree(const PlugInEntry *list, const char *root, std::vector<WbTreeRow> *rows);

// Whether the statement's value depends on the scene time alone, so that it can be asked for any
// time without changing what the scene shows: its type may be asked ahead (the askAhead column
// of the factory's type table) and so may every statement it names; a feedback loop of values
// has a state of its own.
bool wb_Stateless(const PlugInEntry *entry, const PlugInEntry *list);
