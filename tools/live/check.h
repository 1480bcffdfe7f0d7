// live --check: the archive and the script of a folder, every scene built and asked for frames
// at 0, 1 and 5 seconds of scene time, on a virtual clock with no window and no sound.
#pragma once
#include <cstdio>
#include <string>

// Writes one line per scene to out ("scene02.plg ok", or the scene's error); returns 0 when
// every scene passed, 1 when one failed, 2 when the archive or the script cannot be read.
int live_Check(const std::string &dir, FILE *out);
