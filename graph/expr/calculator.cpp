/*
 * Parses an expression once, at construction, and evaluates the kept tree again for each value
 * requested.
 */
#include "graph/expr/calculator.h"

#include "graph/expr/parser.h"

Calculator::Calculator(PlugInEntry *entry, PlugIn *next, const char *parameterText)
    : Value(entry, next), root(nullptr) {
    root = exp_Parse(parameterText, entry);
}

Calculator::~Calculator() { delete root; }

float Calculator::GetValue() {
    ValueRequest request(this);
    return root->Evaluate();
}
