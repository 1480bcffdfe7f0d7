// The token reader of inline expressions: operators, numbers without sign or exponent, and
// identifiers, up to the first ']' or the end of the text.
#pragma once

#include <cstdint>

#include "graph/statement.h"

enum { EXP_NAME_SIZE = 256 };  // identifier characters kept, NUL included

enum ExpressionTokenKind {
    EXP_PLUS, EXP_MINUS, EXP_TIMES, EXP_DIVIDE, EXP_MODULO, EXP_POWER,
    EXP_OPEN, EXP_CLOSE,
    EXP_SINE, EXP_COSINE, EXP_LOGARITHM,
    EXP_LESS, EXP_GREATER, EXP_LESS_EQUAL, EXP_GREATER_EQUAL, EXP_EQUAL,
    EXP_NOT, EXP_OR, EXP_AND,
    EXP_NUMBER, EXP_IDENTIFIER, EXP_END, EXP_OTHER
};

struct ExpressionToken {
    ExpressionTokenKind kind;
    float number;               // of a number token
    char name[EXP_NAME_SIZE];   // of an identifier token
};

// The state of one parse; every expression is read with its own.
struct ExpressionReader {
    const char *text;         // the parameter text after its '['
    int32_t length;           // characters up to the first ']' or the end
    int32_t position;         // next character to read
    ExpressionToken token;    // current token
    PlugInEntry *statement;   // holds the expression: error reports and label lookups
};

// Starts a reader on a parameter text that begins with '['; no token is read yet.
void exp_StartReader(ExpressionReader *reader, const char *parameterText, PlugInEntry *statement);
// Replaces the current token with the next one.
void exp_NextToken(ExpressionReader *reader);
