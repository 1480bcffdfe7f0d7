// The one table that names every plug-in type a script may use, and its registration with the
// factory.
#pragma once

// Gives the factory the table; anything that builds scene graphs calls it first (again is
// harmless).
void typ_Register(void);
