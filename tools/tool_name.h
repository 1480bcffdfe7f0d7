// What every tool says of itself: its name as it was run (so that the installed
// brumtolin-datpack calls itself that in its help, and datpack in the build folder), and its
// version for --version.
#pragma once
#include <cstdio>
#include <cstring>

#ifndef BRUM_VERSION
#define BRUM_VERSION "0"
#endif

// The file name of argv[0], without its folder.
inline const char *tool_Name(const char *argv0) {
    if (!argv0 || !*argv0) return "brumtolin";
    const char *slash = strrchr(argv0, '/');
    return slash ? slash + 1 : argv0;
}

// "NAME VERSION" on standard output, as --version prints it.
inline int tool_PrintVersion(const char *name) {
    printf("%s %s\n", name, BRUM_VERSION);
    return 0;
}
