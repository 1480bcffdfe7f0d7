// The folder the running program's file is in.
#pragma once
#include <string>

// The program's folder (no trailing slash); empty when the system does not tell.
std::string sys_ProgramFolder(void);
