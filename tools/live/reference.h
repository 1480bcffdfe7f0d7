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

// The manual's cheat sheet (docs/cheatsheet.md), one page: the statement's form, every type
// with each parameter's name, kind and default, every list of named choices, and the keys of
// the demo and of live, from the same tables as the page of types and the programs' help.
std::string live_CheatSheetMarkdown(void);
// The same sheet as a standalone HTML page whose print stylesheet fits it on A4 or Letter, for
// a browser's "print to PDF" (the build makes cheatsheet.pdf with it when Chromium is there).
std::string live_CheatSheetHtml(void);
