// live --new DIR: a folder of one's own to write scenes in, with a copy of the script, the
// archive and the music the demo runs from, so that an installed demo's read-only data stays
// as it is.
#pragma once
#include <cstdio>
#include <string>

// Makes dir (and its parents) and copies brumtolin.plg, brumtolin.dat and brumtolin.mp3 from
// the folder from into it; tells on out what to do next. Refuses, copying nothing, when one of
// the three is already in dir or missing in from. 0, or 2 with the reason on err.
int live_NewFolder(const std::string &from, const std::string &dir, const char *toolName, FILE *out, FILE *err);
