// A fixed number: the "constant" statement, and every inline number or default of a numeric
// parameter.
#pragma once

#include "graph/plugin.h"

class Constant : public Value {
public:
    static const ParamTable params;  // what it reads from its statement
    float k;
    // The parameter (" name=", in lower case as the statement has it) whose number in the
    // statement this is; "" for a constant statement, a default, or a name too long to keep. A
    // tool may change k while the scene runs.
    enum { PARAM_SIZE = 24 };
    char param[PARAM_SIZE] = {};

    // From a "constant" statement: k from " k=", 0 when absent.
    Constant(PlugInEntry *entry, PlugIn *next);
    // Anonymous, put in front of a statement's inputs chain.
    Constant(float k, PlugIn *next, const char *name = nullptr);
    float GetValue() override;
};
