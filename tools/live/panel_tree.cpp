#include "tools/live/panel_tree.h"

#include <cstring>

const PlugInEntry *wb_FindLabel(const PlugInEntry *list, const char *label, size_t length) {
    for (const PlugInEntry *e = list; e; e = e->next)
        if (strncmp(e->label, label, length) == 0 && e->label[length] == '\0') return e;
    return nullptr;
}

static bool IsIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
static bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

static void Add(const PlugInEntry *found, std::vector<const PlugInEntry *> *out) {
    if (!found || out->size() >= WB_MAX_REFERENCES) return;
    for (const PlugInEntry *e : *out)
        if (e == found) return;
    out->push_back(found);
}

// Every identifier of an expression that names a statement; a name followed by '(' is a
// function, digits and a point before letters make an exponent (1e3), not a name.
static void ScanExpression(const char *p, const char *end, const PlugInEntry *list,
                           std::vector<const PlugInEntry *> *out) {
    while (p < end) {
        if (IsIdentifierStart(*p)) {
            const char *start = p;
            while (p < end && IsIdentifierPart(*p)) p++;
            if (p < end && *p == '(') continue;
            Add(wb_FindLabel(list, start, (size_t)(p - start)), out);
        } else if ((*p >= '0' && *p <= '9') || *p == '.') {
            while (p < end && (IsIdentifierPart(*p) || *p == '.')) p++;
        } else {
            p++;
        }
    }
}

void wb_References(const PlugInEntry *entry, const PlugInEntry *list, std::vector<const PlugInEntry *> *out) {
    out->clear();
    const char *p = entry->params;
    while (*p) {
        while (*p == ' ') p++;
        const char *word = p;
        while (*p && *p != ' ') p++;
        const char *end = p;
        if (word == end) break;
        const char *value = (const char *)memchr(word, '=', (size_t)(end - word));
        value = value ? value + 1 : word;
        if (value < end && *value == '[')
            ScanExpression(value + 1, end, list, out);
        else if (value < end && IsIdentifierStart(*value))
            Add(wb_FindLabel(list, value, (size_t)(end - value)), out);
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

static bool StatelessType(const char *type) {
    static const char *const kinds[] = {"constant", "oscilator", "path", "spline"};
    for (const char *kind : kinds)
        if (strcmp(type, kind) == 0) return true;
    return false;
}

static bool StatelessFrom(const PlugInEntry *entry, const PlugInEntry *list, std::vector<const PlugInEntry *> *open) {
    if (!StatelessType(entry->type) || (int)open->size() >= WB_TREE_MAX_DEPTH) return false;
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
