#include "graph/constant.h"

#include <cstring>

#include "graph/params.h"

enum { CONSTANT_ROW_K };  // the rows of constantRows
static const ParamRow constantRows[] = {
    {"k", PARAM_NUMBER, "0", "any", "the number"},
};
const ParamTable Constant::params = {
    "A fixed number.",
    constantRows, (int)(sizeof constantRows / sizeof constantRows[0])};

Constant::Constant(PlugInEntry *entry, PlugIn *next)
    : Value(entry, next), k(lst_Float(entry, constantRows[CONSTANT_ROW_K])) {}

Constant::Constant(float k, PlugIn *next, const char *name) : Value(nullptr, next), k(k) {
    // As the lookup found it in the statement: in lower case, as lookups match names.
    if (!name || strlen(name) >= sizeof param) return;
    for (size_t i = 0; name[i]; i++) param[i] = (name[i] >= 'A' && name[i] <= 'Z') ? (char)(name[i] - 'A' + 'a') : name[i];
}

float Constant::GetValue() { return k; }
