#include "graph/constant.h"

#include "graph/params.h"

Constant::Constant(PlugInEntry *entry, PlugIn *next)
    : Value(entry, next), k(lst_Float(entry, " k=", 0.0f)) {}

Constant::Constant(float k, PlugIn *next) : Value(nullptr, next), k(k) {}

float Constant::GetValue() { return k; }
