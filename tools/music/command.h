// datpack's music commands: the table made from an MP3, and a table printed as text.
#pragma once

// "music IN.mp3 OUT.tbl [--bpm N] [--first-beat S] [--bar N]": args are the words after
// "music". Prints what it found; 0 on success, 1 with the reason on standard error.
int ana_MakeCommand(int argc, char **argv, const char *toolName);
// "music-show IN.tbl|IN.dat": the table's track, tempo and counts, and its first beats.
int ana_ShowCommand(int argc, char **argv, const char *toolName);

extern const char *const ANA_MAKE_SYNOPSIS, *const ANA_MAKE_HELP;
extern const char *const ANA_SHOW_SYNOPSIS, *const ANA_SHOW_HELP;
