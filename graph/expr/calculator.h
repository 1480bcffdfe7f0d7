// The value behind a bracketed expression of a statement's parameter: the parsed tree, evaluated
// anew on every request.
#pragma once

#include "graph/expr/expression.h"
#include "graph/plugin.h"

class Calculator : public Value {
public:
    Expression *root;  // owned

    // Registers itself as the statement's instance before it parses parameterText (which starts
    // with '[').
    Calculator(PlugInEntry *entry, PlugIn *next, const char *parameterText);
    ~Calculator() override;
    float GetValue() override;
};
