// A statement's inputs: what a parameter names, as a plug-in. An inline number, an inline
// [expression] and the default of an absent parameter become anonymous plug-ins owned by the
// statement's inputs chain; a label is built (or shared) by the factory.
#pragma once

#include "graph/param_table.h"
#include "graph/statement.h"

// The plug-in of the parameter (" name="), or nullptr when it is absent.
PlugIn *lst_Input(PlugInEntry *entry, const char *name);
// As lst_Input; absent, a Constant of def (reported to the default hook, graph/params.h).
PlugIn *lst_Value(PlugInEntry *entry, const char *name, float def);
// As lst_Input; absent, a blank canvas (graph/layer.h).
PlugIn *lst_Stream(PlugInEntry *entry, const char *name);

// The same through the parameter's row of its type's table (graph/params.h): the row's name
// (member n of a family "k<n>") and, for lst_Value, its default; a row whose fallback begins
// with no number has none, and lst_Value of it absent is a script error.
PlugIn *lst_Input(PlugInEntry *entry, const ParamRow &row);
PlugIn *lst_Value(PlugInEntry *entry, const ParamRow &row, int member = 0);
PlugIn *lst_Stream(PlugInEntry *entry, const ParamRow &row, int member = 0);
