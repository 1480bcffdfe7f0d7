#include "graph/param_check.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "graph/factory.h"
#include "graph/failure.h"
#include "graph/param_table.h"
#include "graph/scanner.h"

namespace {

enum { NAME_SIZE = 64 };

// Edit distance of two short names (insertions, deletions, substitutions), at most NAME_SIZE.
int Distance(const char *a, const char *b) {
    size_t n = strlen(a), m = strlen(b);
    if (n >= NAME_SIZE || m >= NAME_SIZE) return NAME_SIZE;
    int row[NAME_SIZE + 1];
    for (size_t j = 0; j <= m; j++) row[j] = (int)j;
    for (size_t i = 1; i <= n; i++) {
        int diagonal = row[0];
        row[0] = (int)i;
        for (size_t j = 1; j <= m; j++) {
            int above = row[j];
            int best = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            if (above + 1 < best) best = above + 1;
            if (row[j - 1] + 1 < best) best = row[j - 1] + 1;
            row[j] = best;
            diagonal = above;
        }
    }
    return row[m];
}

// The declared name nearest to name (a family by its stem and a number), or nullptr when none
// is near enough to be a slip: at most a third of the name's letters changed, and at least one.
const char *Nearest(const ParamTable *table, const char *name, char *spelt, size_t size) {
    int bestDistance = NAME_SIZE;
    const char *best = nullptr;
    char lowered[NAME_SIZE];
    size_t n = 0;
    for (; name[n] && n < sizeof lowered - 1; n++) lowered[n] = (char)tolower((unsigned char)name[n]);
    lowered[n] = 0;
    for (int i = 0; i < table->count; i++) {
        const char *declared = table->rows[i].name;
        const char *family = strstr(declared, "<n>");
        char candidate[NAME_SIZE];
        snprintf(candidate, sizeof candidate, "%.*s%s", family ? (int)(family - declared) : (int)strlen(declared),
                 declared, family ? "1" : "");
        int d = Distance(lowered, candidate);
        if (strcmp(lowered, candidate) == 0) d = 0;  // only the case differs
        if (d < bestDistance) bestDistance = d, best = declared;
    }
    int allowed = (int)strlen(name) / 3 > 1 ? (int)strlen(name) / 3 : 1;
    if (!best || bestDistance > allowed) return nullptr;
    snprintf(spelt, size, "%s", best);
    return spelt;
}

}  // namespace

void par_CheckNames(const PlugInEntry *list) {
    for (const PlugInEntry *entry = list; entry; entry = entry->next) {
        const PlugInType *type = fac_Find(entry->type);
        if (!type || !type->params || !entry->params) continue;
        // A name is a parameter word's text before its '='; words without one are the rest of
        // a value (a list), and nothing inside an [expression] is a parameter.
        const char *text = entry->params;
        ScanParams scan;
        scn_StartParams(&scan, text, strlen(text));
        ScanParam param;
        while (scn_NextParam(&scan, &param)) {
            if (param.inExpression || !param.named || !scn_IsName(text, param.name) ||
                param.name.length >= NAME_SIZE)
                continue;
            char name[NAME_SIZE];
            snprintf(name, sizeof name, "%.*s", (int)param.name.length, text + param.name.start);
            bool declared = false;
            // Case included: the lookup lowers the name it asks for, never the statement's text.
            for (int i = 0; i < type->params->count && !declared; i++) declared = par_Matches(type->params->rows[i], name);
            if (declared) continue;
            char spelt[NAME_SIZE];
            if (Nearest(type->params, name, spelt, sizeof spelt))
                err_Warn(entry, "%s has no parameter '%s'; did you mean '%s'?", entry->type, name, spelt);
            else
                err_Warn(entry, "%s has no parameter '%s'", entry->type, name);
        }
    }
}
