/*
 * Cuts the text of an expression into tokens, one per call, for a parser that looks at a single
 * current token. exp_StartReader fixes the range to read; exp_NextToken then skips blanks, chooses
 * by the first character and overwrites the reader's token. The position only moves forward and
 * stops at length, after which each further call gives EXP_END again. No character is an error
 * here: an unknown one becomes EXP_OTHER and is left for the parser to judge.
 */
#include "graph/expr/token.h"

#include <cstring>

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void exp_StartReader(ExpressionReader *reader, const char *parameterText, PlugInEntry *statement) {
    // An empty text has no bracket to step over; the reader stays at its NUL, so length is 0 and
    // the first token is EXP_END.
    reader->text = parameterText[0] ? parameterText + 1 : parameterText;
    const char *close = strchr(reader->text, ']');
    reader->length = (int32_t)(close ? close - reader->text : strlen(reader->text));
    reader->position = 0;
    reader->token.kind = EXP_END;
    reader->token.number = 0.0f;
    reader->token.name[0] = '\0';
    reader->statement = statement;
}

// A run of digits and points: each point starts the fraction anew, so "1.5.5" is 2.
static float ReadNumber(ExpressionReader *r) {
    float value = 0.0f;
    bool fraction = false;
    double divisor = 1.0;
    while (r->position < r->length) {
        char c = r->text[r->position];
        if (c == '.') {
            fraction = true;
            divisor = 1.0;
        } else if (IsDigit(c)) {
            if (fraction) {
                // In 2.25 the divisor is 10 for the 2 after the point and 100 for the 5, which
                // adds 0.2 and then 0.05.
                divisor *= 10.0;
                value = (float)(value + (c - '0') / divisor);
            } else {
                value = value * 10.0f + (float)(c - '0');
            }
        } else {
            break;
        }
        r->position++;
    }
    return value;
}

static void ReadIdentifier(ExpressionReader *r) {
    ExpressionToken *t = &r->token;
    int kept = 0;
    // The first character is a letter or '_'; after it only letters and digits continue it.
    t->name[kept++] = r->text[r->position++];
    while (r->position < r->length) {
        char c = r->text[r->position];
        if (!IsLetter(c) && !IsDigit(c)) break;
        // A longer name is cut to what fits, but its remaining characters are still consumed, so
        // they do not start another token.
        if (kept < EXP_NAME_SIZE - 1) t->name[kept++] = c;
        r->position++;
    }
    t->name[kept] = '\0';
    // Reserved words match only as a whole and in lower case: sinx and Pi are identifiers.
    if (strcmp(t->name, "e") == 0) {
        t->kind = EXP_NUMBER;
        t->number = 2.7182817f;
    } else if (strcmp(t->name, "pi") == 0) {
        t->kind = EXP_NUMBER;
        t->number = 3.1415927f;
    } else if (strcmp(t->name, "sin") == 0) {
        t->kind = EXP_SINE;
    } else if (strcmp(t->name, "cos") == 0) {
        t->kind = EXP_COSINE;
    } else if (strcmp(t->name, "log") == 0) {
        t->kind = EXP_LOGARITHM;
    } else {
        t->kind = EXP_IDENTIFIER;
    }
}

void exp_NextToken(ExpressionReader *r) {
    ExpressionToken *t = &r->token;
    t->name[0] = '\0';
    while (r->position < r->length && r->text[r->position] == ' ') r->position++;
    if (r->position >= r->length) {
        t->kind = EXP_END;
        return;
    }
    char c = r->text[r->position];
    if (IsDigit(c) || c == '.') {
        t->kind = EXP_NUMBER;
        t->number = ReadNumber(r);
        return;
    }
    if (IsLetter(c) || c == '_') {
        ReadIdentifier(r);
        return;
    }
    r->position++;
    switch (c) {
    case '+': t->kind = EXP_PLUS; break;
    case '-': t->kind = EXP_MINUS; break;
    case '*': t->kind = EXP_TIMES; break;
    case '/': t->kind = EXP_DIVIDE; break;
    case '%': t->kind = EXP_MODULO; break;
    case '^': t->kind = EXP_POWER; break;
    case '(': t->kind = EXP_OPEN; break;
    case ')': t->kind = EXP_CLOSE; break;
    case '!': t->kind = EXP_NOT; break;
    case '|': t->kind = EXP_OR; break;
    case '&': t->kind = EXP_AND; break;
    case '=': t->kind = EXP_EQUAL; break;
    case '<':
    case '>':
        // The = must follow directly: with a blank between, < = reads as EXP_LESS and then
        // EXP_EQUAL.
        if (r->position < r->length && r->text[r->position] == '=') {
            r->position++;
            t->kind = c == '<' ? EXP_LESS_EQUAL : EXP_GREATER_EQUAL;
        } else {
            t->kind = c == '<' ? EXP_LESS : EXP_GREATER;
        }
        break;
    default: t->kind = EXP_OTHER; break;
    }
}
