#include "graph/param_table.h"

#include <cctype>
#include <cstring>

const char *par_KindName(ParamKind kind) {
    switch (kind) {
    case PARAM_NUMBER: return "number";
    case PARAM_VALUE: return "value";
    case PARAM_STREAM: return "stream";
    case PARAM_FILE: return "file";
    case PARAM_KEY: return "key";
    case PARAM_TEXT: return "text";
    }
    return "?";
}

bool par_Matches(const ParamRow &row, const char *name) {
    const char *family = strstr(row.name, "<n>");
    if (!family) return strcmp(row.name, name) == 0;
    size_t stem = (size_t)(family - row.name);
    if (strncmp(row.name, name, stem) != 0 || !name[stem]) return false;
    for (const char *p = name + stem; *p; p++)
        if (!isdigit((unsigned char)*p)) return false;
    return true;
}

const ParamRow *par_Find(const ParamTable *table, const char *lookupName) {
    char name[64];
    size_t n = 0;
    for (const char *p = lookupName; *p && n < sizeof name - 1; p++) {
        if (*p == ' ' || *p == '=') continue;
        name[n++] = (char)tolower((unsigned char)*p);
    }
    name[n] = 0;
    for (int i = 0; i < table->count; i++)
        if (par_Matches(table->rows[i], name)) return &table->rows[i];
    return nullptr;
}
