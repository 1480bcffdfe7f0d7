#include "tools/live/panel_tree.h"

#include <cstring>

#include "graph/factory.h"
#include "graph/scanner.h"

const PlugInEntry *wb_FindLabel(const PlugInEntry *list, const char *label, size_t length) {
    for (const PlugInEntry *e = list; e; e = e->next)
        if (strncmp(e->label, label, length) == 0 && e->label[length] == '\0') return e;
    return nullptr;
}

static void Add(const PlugInEntry *found, std::vector<const PlugInEntry *> *out) {
    if (!found || out->size() >= WB_MAX_REFERENCES) return;
    for (const PlugInEntry *e : *out)
        if (e == found) return;
    out->push_back(found);
}

void wb_References(const PlugInEntry *entry, const PlugInEntry *list, std::vector<const PlugInEntry *> *out) {
    out->clear();
    // Each value is read as the statement's inputs read it (graph/inputs.h): an [expression]
    // names the statements of its identifiers, a word that starts like a name is a label, and a
    // number or a key names none.
    const char *text = entry->params;
    ScanParams scan;
    scn_StartParams(&scan, text, strlen(text));
    ScanParam param;
    while (scn_NextParam(&scan, &param)) {
        const ScanSpan &value = param.value;
        if (value.length == 0) continue;
        if (text[value.start] == '[') {
            int32_t at = value.start + 1, end = value.start + value.length;
            ScanSpan name;
            while (scn_NextIdentifier(text, end, &at, &name))
                Add(wb_FindLabel(list, text + name.start, (size_t)name.length), out);
        } else if (scn_IsIdentifierStart(text[value.start])) {
            Add(wb_FindLabel(list, text + value.start, (size_t)value.length), out);
        }
    }
}

void wb_BuildTree(const PlugInEntry *list, const char *root, std::vector<WbTreeRow> *rows) {
    rows->clear();
    const PlugInEntry *top = wb_FindLabel(list, root, strlen(root));
    if (!top) return;
    // Depth first with an explicit stack of (statement, depth): a deep script cannot run the
    // panel out of stack. Children are pushed in reverse so they come out in parameter order.
    struct Pending {
        const PlugInEntry *entry;
        int depth;
    };
    std::vector<Pending> stack{{top, 0}};
    std::vector<const PlugInEntry *> children;
    while (!stack.empty() && (int)rows->size() < WB_TREE_MAX_ROWS) {
        Pending at = stack.back();
        stack.pop_back();
        int firstRow = -1;
        for (size_t i = 0; i < rows->size() && firstRow < 0; i++)
            if ((*rows)[i].entry == at.entry && (*rows)[i].firstRow < 0) firstRow = (int)i;
        rows->push_back({at.entry, at.depth, firstRow, false});
        if (firstRow >= 0) continue;
        wb_References(at.entry, list, &children);
        if (children.empty()) continue;
        if (at.depth + 1 > WB_TREE_MAX_DEPTH) {
            rows->back().cut = true;
            continue;
        }
        for (size_t i = children.size(); i-- > 0;) stack.push_back({children[i], at.depth + 1});
    }
}

// The type table's column: a type that keeps no state and gives a value of time alone.
static bool AskAheadType(const char *type) {
    const PlugInType *row = fac_Find(type);
    return row && row->askAhead;
}

static bool StatelessFrom(const PlugInEntry *entry, const PlugInEntry *list, std::vector<const PlugInEntry *> *open) {
    if (!AskAheadType(entry->type) || (int)open->size() >= WB_TREE_MAX_DEPTH) return false;
    for (const PlugInEntry *e : *open)
        if (e == entry) return false;  // a loop of values has a state of its own
    open->push_back(entry);
    std::vector<const PlugInEntry *> names;
    wb_References(entry, list, &names);
    bool stateless = true;
    for (size_t i = 0; i < names.size() && stateless; i++) stateless = StatelessFrom(names[i], list, open);
    open->pop_back();
    return stateless;
}

bool wb_Stateless(const PlugInEntry *entry, const PlugInEntry *list) {
    std::vector<const PlugInEntry *> open;
    return StatelessFrom(entry, list, &open);
}
