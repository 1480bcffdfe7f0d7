// Parameter lookups of a statement: the value word a name has in its parameter text, as text or
// as a number. Names are passed as " name=" (leading space, trailing '='). The lookups that make
// plug-ins of values (inline numbers, expressions, labels) are graph/inputs.h.
#pragma once

#include <cstddef>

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

// Reads a number from the start of text (at most length characters) as the "%f" input conversion
// does: optional sign, digits with an optional point, optional exponent. 0 when no number starts
// there.
float lst_ReadNumber(const char *text, size_t length);
