#include "graph/constant.h"

#include <cstring>

#include "graph/params.h"

static const ParamRow constantRows[] = {
    {"k", PARAM_NUMBER, "0", "any", "the number"},
};
const ParamTable Constant::params = {
    "A fixed number.",
    constantRows, (int)(sizeof constantRows / sizeof constantRows[0])};

Constant::Constant(PlugInEntry *entry, PlugIn *next)
    : Value(entry, next), k(lst_Float(entry, " k=", 0.0f)) {}

Constant::Constant(float k, PlugIn *next, const char *name) : Value(nullptr, next), k(k) {
    if (name && strlen(name) < sizeof param) strcpy(param, name);
}

float Constant::GetValue() { return k; }
