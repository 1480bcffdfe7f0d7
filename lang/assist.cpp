#include "lang/assist.h"

#include <algorithm>
#include <cstring>

#include "graph/factory.h"
#include "graph/param_table.h"
#include "graph/scanner.h"
#include "program/plugin_types.h"
#include "program/sequencer.h"

namespace {

// Lines looked back for the start of the statement being written: a statement's lines, each
// with its line break, fit in SCN_STATEMENT_SIZE characters.
const int32_t MAX_LOOK_BACK = SCN_STATEMENT_SIZE;

bool IsWordChar(char c) { return scn_IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

// A file name may hold points and dashes too.
bool IsFileChar(char c) { return IsWordChar(c) || c == '.' || c == '-' || c == '/'; }

std::string ManualLink(const LangHelp &help, const char *type) {
    if (help.manualTypes.empty()) return "";
    return std::string("\n\n[") + type + " in the manual](" + help.manualTypes + "#" + type + ")";
}

std::string TypeMarkdown(const PlugInType *type, const LangHelp &help) {
    std::string md = std::string("**") + type->name + "** (" + (type->stream ? "stream" : "value") + ")";
    if (type->params) {
        md += " — " + std::string(type->params->summary) + "\n\n" + lang_ParamTable(type->params);
    }
    return md + ManualLink(help, type->name);
}

std::string ParamMarkdown(const PlugInType *type, const ParamRow &row, const LangHelp &help) {
    std::string md = std::string("**") + type->name + "** `" + row.name + "` (" + par_KindName(row.kind) +
                     ") — default " + row.fallback + ", " + row.range + "\n\n" + row.meaning;
    if (row.limits.choices) {
        md += "\n\n";
        for (int i = 0; i < row.limits.choiceCount; i++)
            md += (i ? ", " : "") + std::to_string(row.limits.choices[i].value) + " " + row.limits.choices[i].name;
    }
    return md + ManualLink(help, type->name);
}

std::string Lowered(std::string text) {
    for (char &c : text) c = (char)tolower((unsigned char)c);
    return text;
}

// The statement being written up to the editor's place, joined as the loader joins its lines:
// every character with its offset in the script.
struct Writing {
    std::string text;
    std::vector<int32_t> source;
    int32_t End() const { return source.empty() ? 0 : source.back() + 1; }
    // The offset of the character at i, or of the place after the text.
    int32_t At(size_t i, int32_t offset) const { return i < source.size() ? source[i] : offset; }
};

Writing ReadWriting(const LangScript &script, int section, int32_t offset) {
    Writing w;
    int32_t line, column;
    script.Position(offset, &line, &column);
    int32_t header = script.sections[section].headerLine;
    auto lineText = [&](int32_t l) {
        return std::string(script.text, (size_t)script.lineStarts[l], (size_t)(script.LineEnd(l) - script.lineStarts[l]));
    };
    int32_t first = line;
    while (first - 1 > header && line - first < MAX_LOOK_BACK) {
        std::string before = lineText(first - 1);
        if (scn_IsComment(before.data(), before.size())) {
            first--;
            continue;
        }
        if (before.find(';') != std::string::npos || (!before.empty() && (before[0] == '}' || before[0] == '<'))) break;
        first--;
    }
    for (int32_t l = first; l <= line; l++) {
        std::string piece = lineText(l);
        if (scn_IsComment(piece.data(), piece.size())) continue;
        int32_t start = script.lineStarts[l];
        size_t length = l == line ? (size_t)(offset - start) : piece.size();
        if (l != line) {
            while (length > 0 && (piece[length - 1] == ' ' || piece[length - 1] == '\r')) length--;
        }
        for (size_t i = 0; i < length && i < piece.size(); i++) {
            w.text += piece[i];
            w.source.push_back(start + (int32_t)i);
        }
    }
    return w;
}

// The start of the word that ends at the end of text, its characters those that keep.
size_t WordStart(const std::string &text, bool (*keeps)(char)) {
    size_t start = text.size();
    while (start > 0 && keeps(text[start - 1])) start--;
    return start;
}

void AddLabels(const LangScript &script, int section, int wanted, std::vector<LangCompletion> *items) {
    for (int index : script.KnownStatements(section)) {
        const LangStatement &s = script.statements[index];
        bool stream = s.typeRow && s.typeRow->stream;
        bool value = s.typeRow && !s.typeRow->stream;
        if ((wanted == LANG_ITEM_STREAM_LABEL && !stream) || (wanted == LANG_ITEM_VALUE_LABEL && !value)) continue;
        std::string code(script.text, (size_t)s.whole.start, (size_t)(script.LineEnd(s.line) - s.whole.start));
        items->push_back({s.labelText, s.labelText, s.typeText + ", line " + std::to_string(s.line + 1),
                          "```\n" + code + "\n```", (LangItemKind)wanted});
    }
}

void AddChoices(const ParamRow &row, std::vector<LangCompletion> *items) {
    for (int i = 0; i < row.limits.choiceCount; i++) {
        std::string number = std::to_string(row.limits.choices[i].value);
        items->push_back({number, number, row.limits.choices[i].name, "", LANG_ITEM_CHOICE});
    }
}

void AddFiles(const LangScript &script, int section, const LangHelp &help, std::vector<LangCompletion> *items) {
    if (!help.archive) return;
    std::string folder = Lowered(lang_SectionFolder(script, section));
    if (folder.empty()) return;
    for (const std::string &name : help.archive->names) {
        std::string lowered = Lowered(name);
        if (lowered.compare(0, folder.size(), folder) != 0 || lowered.size() == folder.size()) continue;
        std::string file = name.substr(folder.size());
        items->push_back({file, file, "in the archive folder " + folder, "", LANG_ITEM_FILE});
    }
}

void AddTypes(const LangHelp &help, std::vector<LangCompletion> *items) {
    int count = 0;
    const PlugInType *types = typ_Table(&count);
    for (int i = 0; i < count; i++) {
        const PlugInType &type = types[i];
        std::string summary = type.params ? type.params->summary : "";
        items->push_back({type.name, type.name, summary, TypeMarkdown(&type, help), LANG_ITEM_TYPE});
    }
}

void AddParameters(const PlugInType *type, const std::string &params, const LangHelp &help,
                   std::vector<LangCompletion> *items) {
    if (!type->params) return;
    for (int i = 0; i < type->params->count; i++) {
        const ParamRow &row = type->params->rows[i];
        std::string name = row.name;
        size_t family = name.find("<n>");
        std::string written = family == std::string::npos ? name : name.substr(0, family) + "1";
        // A name the statement already gives is not offered again (a family is, for its next member).
        if (family == std::string::npos &&
            (params.find("(" + name + "=") != std::string::npos || params.find("," + name + "=") != std::string::npos))
            continue;
        std::string detail = std::string(par_KindName(row.kind)) + ", default " + row.fallback + ", " + row.range;
        items->push_back({name, written + "=", detail, ParamMarkdown(type, row, help), LANG_ITEM_PARAMETER});
    }
}

void CompleteSections(const LangScript &script, int section, LangCompletions *out) {
    for (size_t i = 0; i < script.sections.size(); i++) {
        if ((int)i == section) continue;
        const std::string &name = script.sections[i].name;
        out->items.push_back({name, name + ">", "section, line " + std::to_string(script.sections[i].headerLine + 1), "",
                              LANG_ITEM_SECTION});
    }
}

// Inside a statement's parentheses: parameter names, or the value of the one being written.
void CompleteParameters(const LangScript &script, int section, const Writing &w, size_t open, const PlugInType *type,
                        int32_t offset, const LangHelp &help, LangCompletions *out) {
    std::string params = w.text.substr(open);
    int brackets = 0;
    for (char c : params) {
        if (c == '[') brackets++;
        if (c == ']' && brackets > 0) brackets--;
    }
    if (brackets > 0) {
        // Inside an [expression]: the values it may name, and its functions and constants.
        size_t start = WordStart(w.text, IsWordChar);
        out->replace = {w.At(start, offset), offset - w.At(start, offset)};
        AddLabels(script, section, LANG_ITEM_VALUE_LABEL, &out->items);
        for (const char *f : {"sin", "cos", "log"})
            out->items.push_back({f, std::string(f) + "(", "function", "", LANG_ITEM_FUNCTION});
        out->items.push_back({"pi", "pi", "3.14159...", "", LANG_ITEM_FUNCTION});
        out->items.push_back({"e", "e", "2.71828...", "", LANG_ITEM_FUNCTION});
        return;
    }
    size_t wordStart = w.text.find_last_of("(, \t");
    wordStart = wordStart == std::string::npos ? open : wordStart + 1;
    std::string word = w.text.substr(wordStart);
    size_t equals = word.find('=');
    if (equals == std::string::npos) {
        if (!std::all_of(word.begin(), word.end(), IsWordChar)) return;
        out->replace = {w.At(wordStart, offset), offset - w.At(wordStart, offset)};
        AddParameters(type, params, help, &out->items);
        return;
    }
    std::string name = word.substr(0, equals);
    const ParamRow *row = nullptr;
    for (int i = 0; type->params && i < type->params->count && !row; i++)
        if (par_Matches(type->params->rows[i], name.c_str())) row = &type->params->rows[i];
    if (!row) return;
    size_t valueStart = wordStart + equals + 1;
    out->replace = {w.At(valueStart, offset), offset - w.At(valueStart, offset)};
    switch (row->kind) {
    case PARAM_STREAM: AddLabels(script, section, LANG_ITEM_STREAM_LABEL, &out->items); break;
    case PARAM_VALUE:
        AddChoices(*row, &out->items);
        AddLabels(script, section, LANG_ITEM_VALUE_LABEL, &out->items);
        break;
    case PARAM_FILE: AddFiles(script, section, help, &out->items); break;
    default: AddChoices(*row, &out->items); break;
    }
}

// The name under offset, in a statement: a label it defines or names.
bool LabelAt(const LangScript &script, int32_t offset, std::string *name, int *statementIndex) {
    int index = script.StatementAt(offset);
    if (index < 0) return false;
    const LangStatement &s = script.statements[index];
    *statementIndex = index;
    if (s.label.length > 0 && s.label.Holds(offset)) {
        *name = s.labelText;
        return true;
    }
    for (const LangRef &ref : s.refs) {
        if (ref.span.Holds(offset)) {
            *name = ref.name;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string lang_TableCell(const char *text) {
    std::string out;
    for (const char *p = text; *p; p++) out += *p == '|' ? std::string("\\|") : std::string(1, *p);
    return out;
}

std::string lang_ParamTable(const ParamTable *table) {
    std::string out = "| parameter | kind | default | range | meaning |\n|---|---|---|---|---|\n";
    for (int i = 0; i < table->count; i++) {
        const ParamRow &row = table->rows[i];
        out += std::string("| `") + row.name + "` | " + par_KindName(row.kind) + " | " + lang_TableCell(row.fallback) + " | " +
               lang_TableCell(row.range) + " | " + lang_TableCell(row.meaning) + " |\n";
    }
    return out;
}

std::string lang_SectionFolder(const LangScript &script, int section) {
    for (int reader : script.Readers(section)) {
        int scene = script.sections[reader].scene;
        if (scene >= 0) return seq_SceneTable[scene].directory;
    }
    return "";
}

LangCompletions lang_Complete(const LangScript &script, int32_t offset, const LangHelp &help) {
    LangCompletions out;
    out.replace = {offset, 0};
    int32_t line, column;
    script.Position(offset, &line, &column);
    int32_t lineStart = script.lineStarts[line];
    std::string before(script.text, (size_t)lineStart, (size_t)(offset - lineStart));
    int section = script.SectionAt(offset);
    if (section < 0 || line == script.sections[section].headerLine) {
        // Between sections, at a line's start: the scenes the script lacks, as headers.
        if (!std::all_of(before.begin(), before.end(), IsFileChar)) return out;
        out.replace = {lineStart, offset - lineStart};
        for (const SceneRow &row : seq_SceneTable) {
            if (script.FindSection(row.section, strlen(row.section)) >= 0) continue;
            out.items.push_back({row.section, std::string(row.section) + " {",
                                 std::string("the scene on key '") + (char)row.key + "'", "", LANG_ITEM_SECTION});
        }
        return out;
    }
    if (!before.empty() && before[0] == '<') {
        out.replace = {lineStart + 1, offset - lineStart - 1};
        CompleteSections(script, section, &out);
        return out;
    }
    Writing w = ReadWriting(script, section, offset);
    if (w.text.empty() || w.text[0] == '}' || w.text.find(';') != std::string::npos) return out;
    size_t open = w.text.find('(');
    size_t mark = w.text.find_first_of("=:");
    if (mark != std::string::npos && open != std::string::npos && mark > open) mark = std::string::npos;
    if (open == std::string::npos) {
        if (mark == std::string::npos) return out;  // a label being written
        size_t start = mark + 1;
        while (start < w.text.size() && (w.text[start] == ' ' || w.text[start] == '\t')) start++;
        if (!std::all_of(w.text.begin() + (long)start, w.text.end(), IsWordChar)) return out;
        out.replace = {w.At(start, offset), offset - w.At(start, offset)};
        AddTypes(help, &out.items);
        return out;
    }
    // Past the statement's closing ')' nothing more is read.
    int depth = 0;
    for (size_t i = open; i < w.text.size(); i++) {
        if (w.text[i] == '(') depth++;
        if (w.text[i] == ')' && --depth == 0) return out;
    }
    size_t typeStart = mark == std::string::npos ? 0 : mark + 1;
    std::string typeName = w.text.substr(typeStart, open - typeStart);
    typeName.erase(0, typeName.find_first_not_of(" \t"));
    typeName.erase(typeName.find_last_not_of(" \t") + 1);
    const PlugInType *type = fac_Find(typeName.c_str());
    if (!type) return out;
    CompleteParameters(script, section, w, open, type, offset, help, &out);
    return out;
}

LangHover lang_Hover(const LangScript &script, int32_t offset, const LangHelp &help) {
    LangHover hover;
    int include = script.IncludeAt(offset);
    if (include >= 0 && script.includes[include].name.Holds(offset)) {
        const LangInclude &in = script.includes[include];
        hover.found = true;
        hover.span = in.name;
        if (in.target < 0) {
            hover.markdown = "No section begins with `" + in.lookup + "`: this line includes nothing.";
        } else {
            const LangSection &target = script.sections[in.target];
            hover.markdown = "Reads section **" + target.name + "** (line " + std::to_string(target.headerLine + 1) +
                             ") here, " + std::to_string(target.items.size()) + " statements and inclusions.";
        }
        return hover;
    }
    for (const LangSection &section : script.sections) {
        if (section.nameSpan.length == 0 || !section.nameSpan.Holds(offset)) continue;
        hover.found = true;
        hover.span = section.nameSpan;
        if (section.scene >= 0) {
            const SceneRow &row = seq_SceneTable[section.scene];
            hover.markdown = "**" + section.name + "**: the scene on key `" + std::string(1, (char)row.key) +
                             "`; its files are in the archive folder `" + row.directory + "`, its time runs at " +
                             std::to_string((int)(row.speed * 100 + 0.5)) + " % of the music's.";
        } else {
            hover.markdown = "**" + section.name + "**: a section that scenes include with `<" + section.name + ">`.";
        }
        return hover;
    }
    int index = script.StatementAt(offset);
    if (index < 0) return hover;
    const LangStatement &s = script.statements[index];
    if (s.typeRow && s.type.Holds(offset)) {
        hover = {true, s.type, TypeMarkdown(s.typeRow, help)};
        return hover;
    }
    for (const LangParam &param : s.parameters) {
        if (!param.row || !s.typeRow) continue;
        if (param.name.Holds(offset) && param.name.length > 0) {
            hover = {true, param.name, ParamMarkdown(s.typeRow, *param.row, help)};
            return hover;
        }
        if (param.value.Holds(offset) && param.row->limits.choices) {
            for (int i = 0; i < param.row->limits.choiceCount; i++) {
                if (param.valueText == std::to_string(param.row->limits.choices[i].value)) {
                    hover = {true, param.value, "`" + param.nameText + "=" + param.valueText + "`: " +
                                                    param.row->limits.choices[i].name};
                    return hover;
                }
            }
        }
    }
    std::string name;
    if (LabelAt(script, offset, &name, &index)) {
        int defined = script.Definition(s.section, name);
        if (defined < 0) return hover;
        const LangStatement &d = script.statements[defined];
        std::string code(script.text, (size_t)d.whole.start, (size_t)d.whole.length);
        hover.found = true;
        for (const LangRef &ref : s.refs)
            if (ref.span.Holds(offset)) hover.span = ref.span;
        if (s.label.Holds(offset)) hover.span = s.label;
        hover.markdown = "```\n" + code + "\n```\n\n";
        if (d.typeRow) hover.markdown += std::string("**") + d.typeRow->name + "**: " + (d.typeRow->params ? d.typeRow->params->summary : "");
        hover.markdown += "\n\nLine " + std::to_string(d.line + 1) + ", section " + script.sections[d.section].name + ".";
    }
    return hover;
}

LangTarget lang_Definition(const LangScript &script, int32_t offset) {
    LangTarget target;
    int include = script.IncludeAt(offset);
    if (include >= 0) {
        int section = script.includes[include].target;
        if (section < 0) return target;
        target = {true, script.sections[section].nameSpan, script.sections[section].whole};
        return target;
    }
    std::string name;
    int index;
    if (!LabelAt(script, offset, &name, &index)) return target;
    int defined = script.Definition(script.statements[index].section, name);
    if (defined < 0) return target;
    const LangStatement &d = script.statements[defined];
    target = {true, d.label.length > 0 ? d.label : d.whole, d.whole};
    return target;
}

std::vector<LangHighlight> lang_Highlights(const LangScript &script, int32_t offset) {
    std::vector<LangHighlight> out;
    std::string name;
    int index;
    if (!LabelAt(script, offset, &name, &index)) return out;
    std::vector<int> order, seen;
    for (int reader : script.Readers(script.statements[index].section)) {
        script.Expand(reader, &order);
        for (int i : order) {
            if (std::find(seen.begin(), seen.end(), i) != seen.end()) continue;
            seen.push_back(i);
            const LangStatement &s = script.statements[i];
            if (s.labelText == name) out.push_back({s.label, true});
            for (const LangRef &ref : s.refs)
                if (ref.name == name) out.push_back({ref.span, false});
        }
    }
    std::sort(out.begin(), out.end(), [](const LangHighlight &a, const LangHighlight &b) { return a.span.start < b.span.start; });
    return out;
}

std::vector<LangSymbol> lang_Symbols(const LangScript &script) {
    std::vector<LangSymbol> out;
    for (const LangSection &section : script.sections) {
        LangSymbol symbol;
        symbol.name = section.name;
        symbol.detail = section.scene >= 0 ? std::string("scene, key ") + (char)seq_SceneTable[section.scene].key : "section";
        symbol.whole = section.whole;
        symbol.select = section.nameSpan;
        symbol.kind = LangSymbol::SECTION;
        for (const LangItem &item : section.items) {
            LangSymbol child;
            if (item.include) {
                const LangInclude &in = script.includes[item.index];
                child.name = "<" + script.text.substr((size_t)in.name.start, (size_t)in.name.length) + ">";
                child.detail = "inclusion";
                child.whole = {script.lineStarts[in.line], script.LineEnd(in.line) - script.lineStarts[in.line]};
                child.select = in.name;
                child.kind = LangSymbol::INCLUDE;
            } else {
                const LangStatement &s = script.statements[item.index];
                child.name = s.labelText.empty() ? "(no label)" : s.labelText;
                child.detail = s.typeText;
                child.whole = s.whole;
                child.select = s.label.length > 0 ? s.label : s.whole;
                child.kind = !s.typeRow ? LangSymbol::OTHER : s.typeRow->stream ? LangSymbol::STREAM : LangSymbol::VALUE;
            }
            symbol.children.push_back(child);
        }
        out.push_back(symbol);
    }
    return out;
}
