#include "graph/param_check.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "graph/factory.h"
#include "graph/failure.h"
#include "graph/near_name.h"
#include "graph/param_table.h"
#include "graph/scanner.h"
#include "graph/words.h"

namespace {
enum { NAME_SIZE = 64 };
}  // namespace

const char *par_Nearest(const ParamTable *table, const char *name, char *spelt, size_t size) {
    char lowered[NAME_SIZE];
    size_t n = 0;
    for (; name[n] && n < sizeof lowered - 1; n++) lowered[n] = (char)tolower((unsigned char)name[n]);
    lowered[n] = 0;
    NearName near;
    near_Start(&near, lowered);
    for (int i = 0; i < table->count; i++) {
        const char *declared = table->rows[i].name;
        const char *family = strstr(declared, "<n>");
        char candidate[NAME_SIZE];
        snprintf(candidate, sizeof candidate, "%.*s%s", family ? (int)(family - declared) : (int)strlen(declared),
                 declared, family ? "1" : "");
        near_Offer(&near, candidate, declared);
    }
    const char *best = near_Best(&near);
    if (!best) return nullptr;
    snprintf(spelt, size, "%s", best);
    return spelt;
}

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
            if (par_Nearest(type->params, name, spelt, sizeof spelt))
                err_Warn(entry, PAR_WORDS_NO_PARAMETER WORDS_DID_YOU_MEAN, entry->type, name, spelt);
            else
                err_Warn(entry, PAR_WORDS_NO_PARAMETER, entry->type, name);
        }
    }
}
