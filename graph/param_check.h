// Names in statements that their type does not read: a misspelt parameter would silently take
// its default, so each is warned about (err_Warn) with the declared name nearest to it.
#pragma once

#include <cstddef>

#include "graph/statement.h"

// Warns about every parameter name in the list's statements that the statement's type does not
// declare: "oscilator has no parameter 'frq'; did you mean 'freq'?". Statements of unknown
// types are left to the factory's error.
void par_CheckNames(const PlugInEntry *list);

struct ParamTable;
// The declared parameter name nearest to name, written into spelt (a family by its stem, "k<n>"),
// or nullptr when none is near enough to be a slip (graph/near_name.h); the case of name is not
// counted.
const char *par_Nearest(const ParamTable *table, const char *name, char *spelt, size_t size);
