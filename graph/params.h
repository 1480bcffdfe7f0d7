// Parameter lookups of a statement, and the fatal script error.
// Names are passed as " name=" (leading space, trailing '=').
#pragma once

#include <cstddef>

#include "graph/entry.h"

class PlugIn;

// Called with the statement and the name of every lookup (tests hold the names each type asks
// for against its table); nullptr for none.
void lst_SetLookupHook(void (*hook)(const PlugInEntry *entry, const char *name));

const char *lst_String(PlugInEntry *entry, const char *name);
const char *lst_Parse(PlugInEntry *entry, const char *name);
float lst_Float(PlugInEntry *entry, const char *name, float def);
PlugIn *lst_Input(PlugInEntry *entry, const char *name);
PlugIn *lst_Value(PlugInEntry *entry, const char *name, float def);
PlugIn *lst_Stream(PlugInEntry *entry, const char *name);

// Reads a number from the start of text (at most length characters) as the "%f" input conversion
// does: optional sign, digits with an optional point, optional exponent. 0 when no number starts
// there.
float lst_ReadNumber(const char *text, size_t length);

// Runs the end hook, prints "-> Error: <message> !" on standard output and ends the program
// with code 1; with a
// ScriptTrap open it throws ScriptError instead (graph/failure.h).
[[noreturn]] void lst_Fatal(PlugInEntry *entry, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
