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

// Whether the bare name (lowered, without the space and '=') is the row's name, or one of its
// numbered family when the row's name ends in "<n>".
static bool Matches(const char *rowName, const char *name, size_t length) {
    const char *family = strstr(rowName, "<n>");
    if (!family) return strlen(rowName) == length && strncmp(rowName, name, length) == 0;
    size_t stem = (size_t)(family - rowName);
    if (length <= stem || strncmp(rowName, name, stem) != 0) return false;
    for (size_t i = stem; i < length; i++)
        if (!isdigit((unsigned char)name[i])) return false;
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
        if (Matches(table->rows[i].name, name, n)) return &table->rows[i];
    return nullptr;
}
