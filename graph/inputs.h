// A statement's inputs: what a parameter names, as a plug-in. An inline number, an inline
// [expression] and the default of an absent parameter become anonymous plug-ins owned by the
// statement's inputs chain; a label is built (or shared) by the factory.
#pragma once

#include "graph/statement.h"

// The plug-in of the parameter (" name="), or nullptr when it is absent.
PlugIn *lst_Input(PlugInEntry *entry, const char *name);
// As lst_Input; absent, a Constant of def.
PlugIn *lst_Value(PlugInEntry *entry, const char *name, float def);
// As lst_Input; absent, a blank canvas (graph/layer.h).
PlugIn *lst_Stream(PlugInEntry *entry, const char *name);
