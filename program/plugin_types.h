// The one table that names every plug-in type a script may use, and its registration with the
// factory.
#pragma once

// Gives the factory the table; anything that builds scene graphs calls it first (again is
// harmless).
void typ_Register(void);

struct PlugInType;
// The table itself, in the order the names are tested, for tools that describe the language.
const PlugInType *typ_Table(int *count);
