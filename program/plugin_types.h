// The one table that names every plug-in type a script may use, and its registration with the
// factory.
#pragma once

// Gives the factory the table, once; anything that builds scene graphs calls it first (again
// does nothing). A tool with threads calls it before starting them.
void typ_Register(void);

struct PlugInType;
// The table itself, in the order the names are tested, for tools that describe the language.
const PlugInType *typ_Table(int *count);
