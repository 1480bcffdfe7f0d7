// Names in statements that their type does not read: a misspelt parameter would silently take
// its default, so each is warned about (err_Warn) with the declared name nearest to it.
#pragma once

#include "graph/statement.h"

// Warns about every parameter name in the list's statements that the statement's type does not
// declare: "oscilator has no parameter 'frq'; did you mean 'freq'?". Statements of unknown
// types are left to the factory's error.
void par_CheckNames(const PlugInEntry *list);
