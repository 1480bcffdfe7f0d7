// Parameter lookups of a statement: the value word a name has in its parameter text, as text or
// as a number. Names are passed as " name=" (leading space, trailing '='), or as the parameter's
// row of its type's table (graph/param_table.h), whose name and default the lookup then takes:
// a constructor reads through its rows, so that the table alone says what an absent parameter
// is. The lookups that make plug-ins of values (inline numbers, expressions, labels) are
// graph/inputs.h.
#pragma once

#include <cstddef>

#include "graph/param_table.h"
#include "graph/statement.h"

enum { LST_WORD_SIZE = 256 };  // the shared string result, and any value word, NUL included

// Called with the statement and the name of every lookup (tests hold the names each type asks
// for against its table); nullptr for none.
void lst_SetLookupHook(void (*hook)(const PlugInEntry *entry, const char *name));

// The value word of the first parameter word that begins with name (lowered; the statement's
// text is not): a pointer into the statement's parameter text, up to the next blank, *length
// its length; nullptr when the parameter is absent. Runs the lookup hook.
const char *lst_Find(PlugInEntry *entry, const char *name, size_t *length);

const char *lst_String(PlugInEntry *entry, const char *name);
const char *lst_Parse(PlugInEntry *entry, const char *name);
float lst_Float(PlugInEntry *entry, const char *name, float def);

// The same through a row: its name (member n of a family "k<n>"), and for lst_Float its default
// (par_Default). A row whose fallback begins with no number has no default to give: asking
// lst_Float for it when the parameter is absent is a script error naming the parameter.
const char *lst_String(PlugInEntry *entry, const ParamRow &row, int member = 0);
const char *lst_Parse(PlugInEntry *entry, const ParamRow &row);
float lst_Float(PlugInEntry *entry, const ParamRow &row, int member = 0);

// Called with the statement, the name and the number of every lookup that gives a default number
// for an absent parameter, whichever way it was asked (tests hold these against the type's
// table); nullptr for none.
void lst_SetDefaultHook(void (*hook)(const PlugInEntry *entry, const char *name, float k));
// The number def that a lookup gives for the absent parameter name: runs the default hook.
float lst_Absent(PlugInEntry *entry, const char *name, float def);
// The row's default for the absent parameter (its lookup name, as par_Lookup makes it), through
// lst_Absent; a script error when the row has none.
float lst_RowAbsent(PlugInEntry *entry, const ParamRow &row, const char *name);

// Reads a number from the start of text (at most length characters) as the "%f" input conversion
// does: optional sign, digits with an optional point, optional exponent. 0 when no number starts
// there.
float lst_ReadNumber(const char *text, size_t length);
