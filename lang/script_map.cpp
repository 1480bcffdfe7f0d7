#include "lang/script_map.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "graph/factory.h"
#include "graph/near_name.h"
#include "graph/param_table.h"
#include "graph/scanner.h"
#include "graph/words.h"
#include "lang/words.h"
#include "program/plugin_types.h"
#include "program/sequencer.h"

namespace {

// The names an expression reads as numbers, never as labels.
bool IsExpressionConstant(const std::string &name) { return name == "e" || name == "pi"; }

// UTF-16 units of the UTF-8 character whose first byte is c (0 for a continuation byte).
int Utf16Units(unsigned char c) {
    if ((c & 0xC0) == 0x80) return 0;
    return c >= 0xF0 ? 2 : 1;
}

}  // namespace

int32_t LangScript::LineEnd(int32_t line) const {
    if (line < 0 || line >= LineCount()) return (int32_t)text.size();
    int32_t end = line + 1 < LineCount() ? lineStarts[line + 1] : (int32_t)text.size();
    while (end > lineStarts[line] && (text[end - 1] == '\n' || text[end - 1] == '\r')) end--;
    return end;
}

void LangScript::Position(int32_t offset, int32_t *line, int32_t *column) const {
    offset = std::max(0, std::min(offset, (int32_t)text.size()));
    int32_t l = (int32_t)(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin()) - 1;
    if (l < 0) l = 0;
    int32_t units = 0;
    for (int32_t i = lineStarts[l]; i < offset; i++) units += Utf16Units((unsigned char)text[i]);
    *line = l;
    *column = units;
}

// The offset column UTF-16 units into the line of text that runs from start to end (its
// break left out), or end.
static int32_t ColumnOffset(const std::string &text, int32_t start, int32_t end, int32_t column) {
    int32_t i = start;
    for (int32_t units = 0; i < end && units < column;) {
        units += Utf16Units((unsigned char)text[i]);
        i++;
        while (i < end && Utf16Units((unsigned char)text[i]) == 0) i++;
    }
    return i;
}

int32_t LangScript::Offset(int32_t line, int32_t column) const {
    if (line < 0) return 0;
    if (line >= LineCount()) return (int32_t)text.size();
    return ColumnOffset(text, lineStarts[line], LineEnd(line), column);
}

int32_t lang_TextOffset(const std::string &text, int32_t line, int32_t column) {
    if (line < 0) return 0;
    size_t start = 0;
    for (int32_t l = 0; l < line; l++) {
        start = text.find('\n', start);
        if (start == std::string::npos) return (int32_t)text.size();
        start++;
    }
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    while (end > start && text[end - 1] == '\r') end--;
    return ColumnOffset(text, (int32_t)start, (int32_t)end, column);
}

int LangScript::SectionAt(int32_t offset) const {
    int32_t line, column;
    Position(offset, &line, &column);
    for (size_t i = 0; i < sections.size(); i++) {
        if (line >= sections[i].headerLine && line <= sections[i].lastLine) return (int)i;
    }
    return -1;
}

int LangScript::StatementAt(int32_t offset) const {
    for (size_t i = 0; i < statements.size(); i++) {
        if (statements[i].whole.Holds(offset)) return (int)i;
    }
    return -1;
}

int LangScript::IncludeAt(int32_t offset) const {
    int32_t line, column;
    Position(offset, &line, &column);
    for (size_t i = 0; i < includes.size(); i++) {
        if (includes[i].line == line) return (int)i;
    }
    return -1;
}

void LangScript::IndexLines() {
    int32_t n = LineCount();
    auto lineText = [this](int32_t line) {
        return std::string_view(text.data() + lineStarts[line], (size_t)(LineEnd(line) - lineStarts[line]));
    };
    sortedLines_.resize((size_t)n);
    for (int32_t i = 0; i < n; i++) sortedLines_[i] = i;
    std::sort(sortedLines_.begin(), sortedLines_.end(), [&](int32_t a, int32_t b) {
        std::string_view x = lineText(a), y = lineText(b);
        return x != y ? x < y : a < b;
    });
    firstLine_.assign(2 * (size_t)n, 0);
    for (int32_t i = 0; i < n; i++) firstLine_[n + i] = sortedLines_[i];
    for (int32_t i = n - 1; i > 0; i--) firstLine_[i] = std::min(firstLine_[2 * i], firstLine_[2 * i + 1]);
}

int LangScript::FindSection(const char *name, size_t length) const {
    // The lines that begin with name stand together in the sorted order.
    std::string_view wanted(name, length);
    auto head = [&](int32_t line) {
        std::string_view whole(text.data() + lineStarts[line], (size_t)(LineEnd(line) - lineStarts[line]));
        return whole.substr(0, length);
    };
    auto first = std::partition_point(sortedLines_.begin(), sortedLines_.end(),
                                      [&](int32_t line) { return head(line) < wanted; });
    auto last = std::partition_point(first, sortedLines_.end(), [&](int32_t line) { return head(line) == wanted; });
    int32_t from = (int32_t)(first - sortedLines_.begin()), count = (int32_t)(last - first);
    if (count == 0) return -1;
    int32_t n = LineCount(), line = INT32_MAX;
    for (int32_t l = from + n, r = from + count + n; l < r; l /= 2, r /= 2) {
        if (l & 1) line = std::min(line, firstLine_[l++]);
        if (r & 1) line = std::min(line, firstLine_[--r]);
    }
    for (size_t i = 0; i < sections.size(); i++) {
        if (sections[i].headerLine == line) return (int)i;
    }
    return -1;
}

void LangScript::Map(const char *source, size_t length) {
    typ_Register();
    text.assign(source, length);
    lineStarts.assign(1, 0);
    for (size_t i = 0; i < length; i++) {
        if (source[i] == '\n' && i + 1 < length) lineStarts.push_back((int32_t)(i + 1));
    }
    sections.clear();
    statements.clear();
    includes.clear();
    issues.clear();

    int current = -1;
    ScanJoin join;
    scn_StartJoin(&join);
    auto open = [&](int32_t line) {
        LangSection section;
        const char *header = text.data() + lineStarts[line];
        size_t n = strcspn(header, " \t{\r\n");
        section.name.assign(header, n);
        section.headerLine = section.lastLine = line;
        section.nameSpan = {lineStarts[line], (int32_t)n};
        sections.push_back(section);
        current = (int)sections.size() - 1;
    };
    auto close = [&](int32_t lastLine, bool closed) {
        LangSection &section = sections[current];
        section.lastLine = lastLine;
        section.closed = closed;
        section.whole = {lineStarts[section.headerLine], LineEnd(lastLine) - lineStarts[section.headerLine]};
        current = -1;
    };
    // The label of the statement being joined, for messages about it.
    auto joinedLabel = [&]() {
        ScanStatement parts;
        scn_Statement(join.text, (size_t)join.length, &parts);
        return std::string(join.text + parts.label.start, (size_t)parts.label.length);
    };
    auto joinedSpan = [&]() { return LangSpan{join.source[0], LineEnd(join.line) - join.source[0]}; };

    for (int32_t line = 0; line < LineCount(); line++) {
        int32_t start = lineStarts[line];
        int32_t end = line + 1 < LineCount() ? lineStarts[line + 1] : (int32_t)length;
        const char *piece = source + start;
        size_t pieceLength = (size_t)(end - start);
        if (current < 0) {
            if (scn_IsSectionHeader(piece, pieceLength)) open(line);
            continue;
        }
        ScanSpan included;
        switch (scn_SectionLine(&join, piece, pieceLength, line, start, &included)) {
        case SCN_LINE_PART:
        case SCN_LINE_COMMENT: continue;
        case SCN_LINE_HEADER: {
            // The loader stops here: a statement lacks its ';' or its closing bracket, or the
            // section its '}'. The map goes on with the new section.
            std::string next(piece, strcspn(piece, " \t{\r\n"));
            LangIssue issue;
            issue.error = true;
            if (join.length > 0) {
                std::string label = joinedLabel();
                char unclosed = scn_Unclosed(join.text, (size_t)join.length);
                issue.span = joinedSpan();
                issue.message = unclosed ? lang_Words(LST_WORDS_UNCLOSED_BEFORE, unclosed, label.c_str(), next.c_str())
                                         : lang_Words(LST_WORDS_NO_SEMICOLON, label.c_str(), next.c_str());
            } else {
                issue.span = {start, LineEnd(line) - start};
                issue.message = lang_Words(LST_WORDS_NO_BRACE, sections[current].name.c_str(), next.c_str());
            }
            issues.push_back(issue);
            scn_StartJoin(&join);
            close(line - 1, false);
            open(line);
            continue;
        }
        case SCN_LINE_TOO_LONG: {
            LangSpan span = join.length > 0 ? LangSpan{join.source[0], LineEnd(line) - join.source[0]}
                                            : LangSpan{start, LineEnd(line) - start};
            issues.push_back(
                {span, true, lang_Words(LST_WORDS_TOO_LONG, SCN_STATEMENT_SIZE - 1, sections[current].name.c_str()), ""});
            scn_StartJoin(&join);
            continue;
        }
        case SCN_LINE_END:
            scn_StartJoin(&join);
            close(line, true);
            continue;
        case SCN_LINE_INCLUDE: {
            LangInclude include;
            include.section = current;
            include.line = line;
            include.lookup.assign(join.text + included.start, (size_t)included.length);
            const char *close = (const char *)memchr(join.text + 1, '>', (size_t)join.length - 1);
            int32_t shown = close ? (int32_t)(close - join.text - 1) : join.length - 1;
            include.name = {join.source[0] + 1, shown};
            includes.push_back(include);
            sections[current].items.push_back({true, (int)includes.size() - 1});
            scn_StartJoin(&join);
            continue;
        }
        case SCN_LINE_STATEMENT: {
            MapStatement(current, join.text, join.source, join.length, join.line);
            char unclosed = scn_Unclosed(join.text, (size_t)join.length);
            if (unclosed) {
                const LangStatement &statement = statements.back();
                issues.push_back(
                    {statement.whole, true, lang_Words(LST_WORDS_UNCLOSED, unclosed, statement.labelText.c_str()), ""});
            }
            scn_StartJoin(&join);
            continue;
        }
        }
    }
    if (current >= 0) {
        if (join.length > 0) {
            // The end of the text ends the section, and the loader drops a statement still open.
            issues.push_back({joinedSpan(), false,
                              "statement '" + joinedLabel() + "' has no ';' and is not read", ""});
        }
        close(LineCount() - 1, false);
    }
    IndexLines();
    visits_ = 0;
    for (int row = 0; row < SEQ_SCENES; row++) {
        const char *name = seq_SceneTable[row].section;
        int found = FindSection(name, strlen(name));
        if (found >= 0 && sections[found].scene < 0) sections[found].scene = row;
    }
    CheckInclusions();
}

void LangScript::MapStatement(int section, const char *joined, const int32_t *source, int32_t length, int32_t line) {
    LangStatement statement;
    statement.section = section;
    statement.line = line;
    int32_t last = source[length - 1];
    statement.lastLine = (int32_t)(std::upper_bound(lineStarts.begin(), lineStarts.end(), last) - lineStarts.begin()) - 1;
    statement.whole = {source[0], LineEnd(statement.lastLine) - source[0]};
    // A span of the joined text as a span of the script: from its first character's place to
    // just past its last one's.
    auto place = [&](int32_t start, int32_t count) {
        if (count <= 0) {
            int32_t at = start < length ? source[start] : last + 1;
            return LangSpan{at, 0};
        }
        return LangSpan{source[start], source[start + count - 1] + 1 - source[start]};
    };
    ScanStatement parts;
    scn_Statement(joined, (size_t)length, &parts);
    statement.binding = parts.binding;
    statement.label = place(parts.label.start, parts.label.length);
    statement.type = place(parts.type.start, parts.type.length);
    statement.params = place(parts.params.start, parts.params.length);
    statement.labelText.assign(joined + parts.label.start, (size_t)parts.label.length);
    statement.typeText.assign(joined + parts.type.start, (size_t)parts.type.length);
    statement.typeRow = fac_Find(statement.typeText.c_str());

    const char *params = joined + parts.params.start;
    ScanParams scan;
    scn_StartParams(&scan, params, (size_t)parts.params.length);
    ScanParam word;
    bool expressionOpen = false;  // the words of a value's [expression] read on
    while (scn_NextParam(&scan, &word)) {
        LangParam param;
        param.named = word.named;
        param.inExpression = word.inExpression;
        param.name = place(parts.params.start + word.name.start, word.name.length);
        param.value = place(parts.params.start + word.value.start, word.value.length);
        param.nameText.assign(params + word.name.start, (size_t)word.name.length);
        param.valueText.assign(params + word.value.start, (size_t)word.value.length);
        if (statement.typeRow && statement.typeRow->params && word.named && !word.inExpression) {
            const ParamTable *table = statement.typeRow->params;
            for (int i = 0; i < table->count && !param.row; i++) {
                if (par_Matches(table->rows[i], param.nameText.c_str())) param.row = &table->rows[i];
            }
        }
        if (!word.inExpression) expressionOpen = false;
        bool expression = param.valueText.size() > 0 && param.valueText[0] == '[';
        ParamKind kind = param.row ? param.row->kind : PARAM_TEXT;
        if (!word.inExpression && expression && kind == PARAM_VALUE) expressionOpen = true;
        if ((expression && kind == PARAM_VALUE) || (word.inExpression && expressionOpen)) {
            int32_t position = word.value.start + (expression ? 1 : 0);
            int32_t end = word.value.start + word.value.length;
            ScanSpan name;
            while (scn_NextIdentifier(params, end, &position, &name)) {
                std::string identifier(params + name.start, (size_t)name.length);
                if (IsExpressionConstant(identifier)) continue;
                statement.refs.push_back(
                    {place(parts.params.start + name.start, name.length), identifier, LANG_REF_EXPRESSION});
            }
        } else if ((kind == PARAM_STREAM || kind == PARAM_VALUE) && !word.inExpression && word.value.length > 0 &&
                   scn_IsIdentifierStart(params[word.value.start])) {
            statement.refs.push_back({param.value, param.valueText,
                                      kind == PARAM_STREAM ? LANG_REF_STREAM : LANG_REF_VALUE});
        }
        statement.parameters.push_back(param);
    }
    statements.push_back(statement);
    sections[section].items.push_back({false, (int)statements.size() - 1});
}

void LangScript::CheckInclusions() {
    includers_.assign(sections.size(), {});
    for (LangInclude &include : includes) {
        include.target = FindSection(include.lookup.data(), include.lookup.size());
        if (include.target >= 0) {
            includers_[include.target].push_back(include.section);
            continue;
        }
        std::string written = text.substr((size_t)include.name.start, (size_t)include.name.length);
        NearName near;
        near_Start(&near, written.c_str());
        for (const LangSection &section : sections) near_Offer(&near, section.name.c_str(), section.name.c_str());
        const char *best = near_Best(&near);
        std::string message =
            lang_WithHint("section '" + written + "' is not in the script, so this line includes nothing", best);
        issues.push_back({include.name, false, message, best ? best : ""});
    }
    // An inclusion that reaches a section still being read would read for ever: depth-first
    // over the sections, an inclusion whose target is still open closes a circle.
    std::vector<int> state(sections.size(), 0);  // 0 unseen, 1 open, 2 done
    std::vector<std::pair<int, size_t>> stack;
    for (size_t root = 0; root < sections.size(); root++) {
        if (state[root]) continue;
        state[root] = 1;
        stack.push_back({(int)root, 0});
        while (!stack.empty()) {
            int section = stack.back().first;
            size_t &next = stack.back().second;
            const std::vector<LangItem> &items = sections[section].items;
            while (next < items.size() && !items[next].include) next++;
            if (next == items.size()) {
                state[section] = 2;
                stack.pop_back();
                continue;
            }
            const LangInclude &include = includes[items[next++].index];
            if (include.target < 0) continue;
            if (state[include.target] == 1) {
                std::string written = text.substr((size_t)include.name.start, (size_t)include.name.length);
                issues.push_back({include.name, true, lang_Words(LST_WORDS_INCLUDES_ITSELF, written.c_str()), ""});
            } else if (state[include.target] == 0) {
                state[include.target] = 1;
                stack.push_back({include.target, 0});
            }
        }
    }
}

void LangScript::ExpandInto(int section, std::vector<int> *out, std::vector<int> *open, int *inclusions) const {
    open->push_back(section);
    for (const LangItem &item : sections[section].items) {
        if (++visits_ > LANG_MAX_VISITS) break;
        if (!item.include) {
            out->push_back(item.index);
            continue;
        }
        int target = includes[item.index].target;
        if (target < 0 || std::find(open->begin(), open->end(), target) != open->end()) continue;
        if (visits_ > LANG_MAX_VISITS) break;
        if ((int)open->size() >= LANG_MAX_NESTING || ++*inclusions > LANG_MAX_INCLUSIONS) continue;
        ExpandInto(target, out, open, inclusions);
    }
    open->pop_back();
}

void LangScript::Expand(int section, std::vector<int> *out) const {
    out->clear();
    if (section < 0 || section >= (int)sections.size()) return;
    std::vector<int> open;
    int inclusions = 0;
    ExpandInto(section, out, &open, &inclusions);
}

std::vector<int> LangScript::Readers(int section) const {
    std::vector<int> readers;
    if (section < 0 || section >= (int)sections.size()) return readers;
    std::vector<bool> seen(sections.size(), false);
    std::vector<int> pending = {section};
    seen[section] = true;
    while (!pending.empty()) {
        int s = pending.back();
        pending.pop_back();
        if (sections[s].scene >= 0 || includers_[s].empty()) readers.push_back(s);
        for (int by : includers_[s]) {
            if (!seen[by]) {
                seen[by] = true;
                pending.push_back(by);
            }
        }
    }
    if (readers.empty()) readers.push_back(section);  // only read inside a circle
    std::sort(readers.begin(), readers.end());
    return readers;
}

int LangScript::Definition(int section, const std::string &label) const {
    std::vector<int> order;
    for (int reader : Readers(section)) {
        Expand(reader, &order);
        for (size_t i = order.size(); i-- > 0;) {
            if (statements[order[i]].labelText == label) return order[i];
        }
    }
    return -1;
}

std::vector<int> LangScript::KnownStatements(int section) const {
    std::vector<int> known, order;
    std::vector<std::string> labels;
    for (int reader : Readers(section)) {
        Expand(reader, &order);
        for (size_t i = order.size(); i-- > 0;) {
            const std::string &label = statements[order[i]].labelText;
            if (label.empty() || std::find(labels.begin(), labels.end(), label) != labels.end()) continue;
            labels.push_back(label);
            known.push_back(order[i]);
        }
    }
    return known;
}
