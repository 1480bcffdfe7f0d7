#include "graph/scanner.h"

#include <cstring>

static bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
static bool IsIdentifierPart(char c) { return scn_IsIdentifierStart(c) || IsDigit(c); }

bool scn_IsIdentifierStart(char c) { return IsLetter(c) || c == '_'; }

void scn_StartJoin(ScanJoin *join) {
    join->text[0] = '\0';
    join->length = 0;
    join->line = 0;
}

bool scn_IsComment(const char *piece, size_t length) { return length > 0 && piece[0] == '#'; }

bool scn_JoinLine(ScanJoin *join, const char *piece, size_t length, int32_t line, int32_t sourceOffset) {
    // The whole piece must fit with its line break, as it is read, before its end is trimmed.
    if (length >= (size_t)(SCN_STATEMENT_SIZE - join->length)) return false;
    if (join->length == 0) join->line = line;
    size_t kept = length;
    while (kept > 0 && (piece[kept - 1] == '\n' || piece[kept - 1] == '\r' || piece[kept - 1] == ' ')) kept--;
    for (size_t i = 0; i < kept; i++) {
        join->text[join->length] = piece[i];
        join->source[join->length] = sourceOffset + (int32_t)i;
        join->length++;
    }
    join->text[join->length] = '\0';
    return true;
}

bool scn_Complete(const ScanJoin *join) { return memchr(join->text, ';', (size_t)join->length) != nullptr; }

ScanLineKind scn_SectionLine(ScanJoin *statement, const char *piece, size_t length, int32_t line,
                             int32_t sourceOffset, ScanSpan *include) {
    if (scn_IsComment(piece, length)) return SCN_LINE_COMMENT;
    if (scn_IsSectionHeader(piece, length)) return SCN_LINE_HEADER;
    if (!scn_JoinLine(statement, piece, length, line, sourceOffset)) return SCN_LINE_TOO_LONG;
    if (statement->length == 0) return SCN_LINE_PART;
    if (statement->text[0] == '}') return SCN_LINE_END;
    if (statement->text[0] == '<') {
        int32_t name = statement->length - 1;
        *include = {1, name >= 2 ? name - 2 : 0};
        return SCN_LINE_INCLUDE;
    }
    return scn_Complete(statement) ? SCN_LINE_STATEMENT : SCN_LINE_PART;
}

void scn_Statement(const char *text, size_t length, ScanStatement *statement) {
    *statement = ScanStatement{};
    // The marks that split words besides blanks and ';'.
    size_t binding = length, open = length, close = length;
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        if (binding == length && (c == ':' || c == '=')) {
            binding = i;
            statement->binding = c == ':' ? 1 : 2;
        } else if (c == '(' && open == length) {
            open = i;
        } else if (c == ')') {
            close = i;
        }
    }
    auto separates = [&](size_t i) {
        return IsBlank(text[i]) || text[i] == ';' || i == binding || i == open || i == close;
    };
    ScanSpan *const words[] = {&statement->label, &statement->type, &statement->params};
    size_t at = 0;
    for (ScanSpan *word : words) {
        while (at < length && separates(at)) at++;
        size_t start = at;
        while (at < length && !separates(at)) at++;
        word->start = (int32_t)start;
        word->length = (int32_t)(at - start);
    }
}

void scn_StartParams(ScanParams *scan, const char *text, size_t length) {
    scan->text = text;
    scan->length = (int32_t)length;
    scan->position = 0;
    scan->depth = 0;
}

bool scn_NextParam(ScanParams *scan, ScanParam *param) {
    const char *text = scan->text;
    int32_t at = scan->position;
    while (at < scan->length && (text[at] == ' ' || text[at] == ',')) at++;
    if (at >= scan->length) {
        scan->position = at;
        return false;
    }
    *param = ScanParam{};
    param->inExpression = scan->depth > 0;
    param->word.start = at;
    int32_t equals = -1;
    for (; at < scan->length && text[at] != ' ' && text[at] != ','; at++) {
        char c = text[at];
        if (c == '=' && equals < 0) equals = at;
        if (c == '[') scan->depth++;
        if (c == ']' && scan->depth > 0) scan->depth--;
    }
    param->word.length = at - param->word.start;
    param->named = equals >= 0;
    if (param->named) {
        param->name = {param->word.start, equals - param->word.start};
        param->value = {equals + 1, at - equals - 1};
    } else {
        param->value = param->word;
    }
    scan->position = at;
    return true;
}

bool scn_NextIdentifier(const char *text, int32_t end, int32_t *position, ScanSpan *name) {
    int32_t p = *position;
    while (p < end) {
        if (scn_IsIdentifierStart(text[p])) {
            int32_t start = p;
            while (p < end && IsIdentifierPart(text[p])) p++;
            if (p < end && text[p] == '(') continue;
            *name = {start, p - start};
            *position = p;
            return true;
        }
        if (IsDigit(text[p]) || text[p] == '.') {
            while (p < end && (IsIdentifierPart(text[p]) || text[p] == '.')) p++;
        } else {
            p++;
        }
    }
    *position = p;
    return false;
}

bool scn_IsName(const char *text, ScanSpan name) {
    if (name.length <= 0 || !IsLetter(text[name.start])) return false;
    for (int32_t i = name.start + 1; i < name.start + name.length; i++)
        if (!IsIdentifierPart(text[i])) return false;
    return true;
}

bool scn_IsSectionHeader(const char *piece, size_t length) {
    size_t i = 0;
    while (i < length && !strchr(" \t\r\n=:(),;[]<>{}#", piece[i])) i++;
    if (i == 0) return false;
    while (i < length && (piece[i] == ' ' || piece[i] == '\t')) i++;
    if (i >= length || piece[i] != '{') return false;
    for (i++; i < length; i++) {
        if (!strchr(" \t\r\n", piece[i])) return false;
    }
    return true;
}

char scn_Unclosed(const char *text, size_t length) {
    int32_t brackets = 0, parentheses = 0, inner = 0;  // inner: '(' open inside the expression
    bool swallows = false;  // a ',' or the parameters' own ')' inside the expression open now
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        if (c == '[') {
            if (brackets++ == 0) swallows = false, inner = 0;
        } else if (c == ']' && brackets > 0) {
            brackets--;
        } else if (brackets > 0) {
            if (c == ',') swallows = true;
            if (c == '(') inner++;
            if (c == ')') {
                if (inner > 0)
                    inner--;
                else
                    swallows = true;  // "[a*2);": the ')' of the list
            }
        } else if (c == '(') {
            parentheses++;
        } else if (c == ')' && parentheses > 0) {
            parentheses--;
        }
    }
    if (brackets > 0) return swallows ? '[' : 0;
    return parentheses > 0 ? '(' : 0;
}
