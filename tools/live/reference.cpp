#include "tools/live/reference.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graph/factory.h"
#include "platform/process.h"
#include "program/plugin_types.h"

int live_Reference(const char *type, FILE *out, FILE *err) {
    int count = 0;
    const PlugInType *types = typ_Table(&count);
    std::vector<std::vector<std::string>> lines = {{"TYPE", "PARAMETER", "KIND", "DEFAULT", "RANGE", "MEANING"}};
    bool found = false;
    for (int t = 0; t < count; t++) {
        if (type && strcmp(type, types[t].name) != 0) continue;
        found = true;
        const ParamTable *table = types[t].params;
        for (int i = 0; i < table->count; i++) {
            const ParamRow &row = table->rows[i];
            lines.push_back({types[t].name, row.name, par_KindName(row.kind), row.fallback, row.range, row.meaning});
        }
    }
    if (!found) {
        fprintf(err, "live: no type '%s'; the types are:", type);
        for (int t = 0; t < count; t++) fprintf(err, " %s", types[t].name);
        fprintf(err, "\n");
        return SYS_END_START_FAILED;
    }
    // Columns as wide as their widest entry; the meaning, last, as it is.
    size_t width[5] = {};
    for (const auto &line : lines)
        for (int c = 0; c < 5; c++) width[c] = std::max(width[c], line[c].size());
    for (const auto &line : lines) {
        for (int c = 0; c < 5; c++) fprintf(out, "%-*s  ", (int)width[c], line[c].c_str());
        fprintf(out, "%s\n", line[5].c_str());
    }
    return SYS_END_NORMAL;
}
