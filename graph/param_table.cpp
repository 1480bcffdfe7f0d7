#include "graph/param_table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const ParamChoice par_SwitchChoices[4] = {
    {0, "step keys"}, {1, "a key each"}, {2, "one cycling key"}, {3, "a table of times"},
};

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

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool par_Default(const ParamRow &row, float *k) {
    const char *text = row.fallback;
    const char *p = text;
    if (*p == '+' || *p == '-') p++;
    if (*p == '.') p++;
    // strtof alone would also take "inf", "nan", hexadecimal and leading blanks.
    if (!IsDigit(*p)) return false;
    *k = strtof(text, nullptr);
    return true;
}

ParamLookup par_Lookup(const ParamRow &row, int member) {
    ParamLookup lookup;
    const char *family = strstr(row.name, "<n>");
    if (family) {
        snprintf(lookup.text, sizeof lookup.text, " %.*s%d%s=", (int)(family - row.name), row.name, member, family + 3);
    } else {
        snprintf(lookup.text, sizeof lookup.text, " %s=", row.name);
    }
    return lookup;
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

int par_NearestChoice(const ParamLimits &limits, float k) {
    int best = -1;
    for (int i = 0; i < limits.choiceCount; i++)
        if (best < 0 || std::fabs(limits.choices[i].value - k) < std::fabs(limits.choices[best].value - k)) best = i;
    return best;
}

float par_Fit(const ParamLimits &limits, float k) {
    if (!std::isfinite(k)) return limits.min < limits.max ? limits.min : 0.0f;
    int choice = par_NearestChoice(limits, k);
    if (choice >= 0) return (float)limits.choices[choice].value;
    if (limits.whole) k = std::round(k);
    if (limits.min < limits.max) k = std::min(std::max(k, limits.min), limits.max);
    return k;
}
