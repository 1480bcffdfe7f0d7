#include "tools/live/reference.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graph/factory.h"
#include "platform/process.h"
#include "program/plugin_types.h"

namespace {

// The body of section name in a script: the lines after "name {" up to the line "}".
std::string SectionBody(const std::string &script, const std::string &name) {
    std::string header = name + " {\n";
    size_t at = script.compare(0, header.size(), header) == 0 ? 0 : script.find("\n" + header);
    if (at == std::string::npos) return "";
    size_t start = script.find('\n', at + (at ? 1 : 0)) + 1;
    size_t end = script.find("\n}", start - 1);
    return end == std::string::npos ? "" : script.substr(start, end - start + 1);
}

// A table cell: a '|' would end it.
std::string Cell(const char *text) {
    std::string out;
    for (const char *p = text; *p; p++) out += *p == '|' ? std::string("\\|") : std::string(1, *p);
    return out;
}

}  // namespace

std::string live_ReferenceMarkdown(const std::string &examplesScript) {
    int count = 0;
    const PlugInType *types = typ_Table(&count);
    std::string out =
        "# Plug-in types\n\n"
        "Every type a statement can name, what it makes and what it reads. This page is made from\n"
        "the types' own tables (`live --reference` prints the same), so it is always up to date.\n"
        "A parameter's kind says how its text is taken: a *number* is written in the statement and\n"
        "read once; a *value* is a number, an `[expression]` or the label of a value statement, asked\n"
        "as the type needs it; a *stream* is the label of a stream statement (absent, a blank canvas\n"
        "that keeps what is drawn into it); a *file* names an entry of the scene's archive folder; a\n"
        "*key* is `'c` for the character c or a code 0..255; *text* is read as it stands.\n\n";
    for (int t = 0; t < count; t++) out += std::string("[`") + types[t].name + "`](#" + types[t].name + ")" + (t + 1 < count ? " · " : "\n\n");
    for (int t = 0; t < count; t++) {
        const ParamTable *table = types[t].params;
        out += std::string("## ") + types[t].name + "\n\n" + table->summary + "\n\n";
        out += "| parameter | kind | default | range | meaning |\n|---|---|---|---|---|\n";
        for (int i = 0; i < table->count; i++) {
            const ParamRow &row = table->rows[i];
            out += std::string("| `") + row.name + "` | " + par_KindName(row.kind) + " | " + Cell(row.fallback) + " | " +
                   Cell(row.range) + " | " + Cell(row.meaning) + " |\n";
        }
        std::string example = SectionBody(examplesScript, std::string("type_") + types[t].name);
        if (!example.empty()) out += "\nExample:\n\n```plg\n" + example + "```\n";
        out += "\n";
    }
    return out;
}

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
