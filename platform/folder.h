// The folder the running program's file is in.
#pragma once
#include <string>

// The program's folder (no trailing slash); empty when the system does not tell.
std::string sys_ProgramFolder(void);

// The first folder that holds file: the current one ("."), the program's own, the program's
// ../share/<name> (an installed program), then <dir>/<name> for each dir of $XDG_DATA_DIRS
// (/usr/local/share and /usr/share when unset). Empty when none does.
std::string sys_DataFolder(const char *file, const char *name);
