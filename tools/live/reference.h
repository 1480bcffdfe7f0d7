// live --reference: the plug-in types a script may use and every parameter each reads, one line
// a parameter, from the types' own tables.
#pragma once
#include <cstdio>

// Writes the table (every type, or only the one named) to out, a header line first:
// TYPE PARAMETER KIND DEFAULT RANGE MEANING, in aligned columns. 0, or 2 (with the known types
// on err) when type names none.
int live_Reference(const char *type, FILE *out, FILE *err);
