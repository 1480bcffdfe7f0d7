#include "tools/live/reference.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graph/factory.h"
#include "lang/assist.h"
#include "platform/process.h"
#include "program/key_help.h"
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
        out += lang_ParamTable(table);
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

namespace {

// The cheat sheet as blocks, rendered as Markdown or as HTML. Cell text is Markdown-lite:
// `code` and *emphasis*, which the HTML renderer turns into tags.
struct SheetTable {
    std::string heading, note;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

const char *const SHEET_TITLE = "Cheat sheet";
const char *const SHEET_INTRO =
    "One page of everything a scene is written with, made from the same tables as the page of "
    "types and the programs' help. Print it from a browser (cheatsheet.html of the build, or "
    "cheatsheet.pdf where the build found Chromium).";

std::vector<std::string> SyntaxLines() {
    return {
        "`label = type(name=value,...);` shared: one plug-in for every user; `label : type(...);` private: a copy for each",
        "`output = screen(xres=640,yres=480,pal=pal.pal,in=...);` every scene has it",
        "No spaces inside `( )`; one statement per line; a continuation line starts in column 1",
        "`#` in column 1: a comment line; `<name>` in column 1: the statements of section *name* here",
        "Values: `12`, `0.5` (not `.5`), a value label, or `[expression]`: `+ - * / % ^ ( ) ! < > <= >= = | &`, `sin cos log pi e`",
        "Keys: `'a` (case counts) or a code 0..255; Space puts keys, selectors and forks back",
        "Stream parameters left out are a blank canvas that keeps what is drawn into it",
    };
}

// A parameter as the sheet lists it: name, kind and, when it says more than the kind's
// usual absence, its default.
std::string SheetParam(const ParamRow &row) {
    std::string text = std::string("`") + row.name + "` *" + par_KindName(row.kind) + "*";
    std::string fallback = row.fallback;
    if (row.kind == PARAM_STREAM && fallback == "a blank canvas") return text;
    return text + " " + fallback;
}

std::vector<SheetTable> SheetTables() {
    int count = 0;
    const PlugInType *types = typ_Table(&count);
    std::vector<SheetTable> tables;
    SheetTable all{"Types", "", {"type", "parameters: name, kind, default"}, {}};
    SheetTable choices{"Named choices", "", {"parameter", "values"}, {}};
    for (int t = 0; t < count; t++) {
        const ParamTable *table = types[t].params;
        std::string params;
        for (int i = 0; i < table->count; i++) {
            const ParamRow &row = table->rows[i];
            params += (i ? "; " : "") + SheetParam(row);
            if (!row.limits.choices) continue;
            std::string list;
            for (int c = 0; c < row.limits.choiceCount; c++)
                list += (c ? ", " : "") + std::to_string(row.limits.choices[c].value) + " " + row.limits.choices[c].name;
            choices.rows.push_back({std::string("`") + types[t].name + "` `" + row.name + "`", list});
        }
        all.rows.push_back({std::string("`") + types[t].name + "`", params});
    }
    tables.push_back(all);
    tables.push_back(choices);
    SheetTable demo{"Keys of the demo", "", {"key", "what it does"}, {}};
    for (int i = 0; i < key_DemoKeyCount; i++) demo.rows.push_back({key_DemoKeys[i].keys, key_DemoKeys[i].what});
    tables.push_back(demo);
    SheetTable live{"Keys of live", "Every other key goes to the scene, as in the demo.", {"key", "what it does"}, {}};
    for (int i = 0; i < key_LiveKeyCount; i++) live.rows.push_back({key_LiveKeys[i].keys, key_LiveKeys[i].what});
    tables.push_back(live);
    return tables;
}

std::string HtmlEscape(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

// `code` and *emphasis* as tags.
std::string HtmlInline(const std::string &text) {
    std::string out;
    bool code = false, em = false;
    for (char c : HtmlEscape(text)) {
        if (c == '`') out += (code = !code) ? "<code>" : "</code>";
        else if (c == '*' && !code) out += (em = !em) ? "<em>" : "</em>";
        else out += c;
    }
    return out;
}

}  // namespace

std::string live_CheatSheetMarkdown(void) {
    std::string out = std::string("# ") + SHEET_TITLE + "\n\n" + SHEET_INTRO + "\n\n## Statements\n\n";
    for (const std::string &line : SyntaxLines()) out += "- " + line + "\n";
    for (const SheetTable &table : SheetTables()) {
        out += "\n## " + table.heading + "\n\n";
        if (!table.note.empty()) out += table.note + "\n\n";
        out += "|";
        for (const std::string &c : table.columns) out += " " + c + " |";
        out += "\n|";
        for (size_t c = 0; c < table.columns.size(); c++) out += "---|";
        out += "\n";
        for (const auto &row : table.rows) {
            out += "|";
            for (const std::string &cell : row) out += " " + lang_TableCell(cell.c_str()) + " |";
            out += "\n";
        }
    }
    return out;
}

std::string live_CheatSheetHtml(void) {
    // Small type and narrow margins: the sheet fits one A4 or Letter page (the narrower width
    // and the shorter height of the two), and a screen shows it as a plain page.
    std::string out = std::string(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Brumtolin: ") +
        SHEET_TITLE + "</title>\n<style>\n"
        "body { font: 9pt/1.25 sans-serif; max-width: 190mm; margin: 1em auto; }\n"
        "h1 { font-size: 14pt; margin: 0 0 0.3em; } h2 { font-size: 10.5pt; margin: 0.7em 0 0.2em; }\n"
        "p, ul { margin: 0.2em 0; } ul { padding-left: 1.2em; }\n"
        "table { border-collapse: collapse; width: 100%; }\n"
        "td, th { border: 0.5pt solid #999; padding: 1pt 3pt; text-align: left; vertical-align: top; }\n"
        "code { font: 8pt monospace; } td:first-child { white-space: nowrap; }\n"
        "@media print { @page { margin: 8mm; } body { margin: 0; max-width: none; font-size: 6.8pt; }\n"
        "  code { font-size: 6.3pt; } h1 { font-size: 11pt; } h2 { font-size: 8pt; margin: 0.5em 0 0.1em; }\n"
        "  h2 { break-after: avoid; } tr { break-inside: avoid; } }\n"
        "</style>\n</head>\n<body>\n<h1>" + SHEET_TITLE + "</h1>\n<p>" + HtmlInline(SHEET_INTRO) + "</p>\n<h2>Statements</h2>\n<ul>\n";
    for (const std::string &line : SyntaxLines()) out += "<li>" + HtmlInline(line) + "</li>\n";
    out += "</ul>\n";
    for (const SheetTable &table : SheetTables()) {
        out += "<h2>" + HtmlInline(table.heading) + "</h2>\n";
        if (!table.note.empty()) out += "<p>" + HtmlInline(table.note) + "</p>\n";
        out += "<table>\n<tr>";
        for (const std::string &c : table.columns) out += "<th>" + HtmlInline(c) + "</th>";
        out += "</tr>\n";
        for (const auto &row : table.rows) {
            out += "<tr>";
            for (const std::string &cell : row) out += "<td>" + HtmlInline(cell) + "</td>";
            out += "</tr>\n";
        }
        out += "</table>\n";
    }
    return out + "</body>\n</html>\n";
}
