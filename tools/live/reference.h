// live --reference: the plug-in types a script may use and every parameter each reads, one line
// a parameter, from the types' own tables.
#pragma once
#include <cstdio>
#include <string>

// Writes the table (every type, or only the one named) to out, a header line first:
// TYPE PARAMETER KIND DEFAULT RANGE MEANING, in aligned columns. 0, or 2 (with the known types
// on err) when type names none.
int live_Reference(const char *type, FILE *out, FILE *err);

// The manual's page of types (docs/types.md): for each type its summary, its parameter table
// and its example, the section of that type's name in the examples script ("" when it has
// none; the manual's build reads them from docs/types/examples.plg).
std::string live_ReferenceMarkdown(const std::string &examplesScript);
