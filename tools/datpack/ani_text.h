// The text form of an animation file, which a scene maker reads and edits instead of the
// binary (docs/demo.md, "Animations as text"):
//
//   # comment to the end of the line
//   animation NAME frames F sprites S
//   sprite PICTURE start X Y          (one per sprite; "start X Y" may be left out for 0 0)
//   FRAME X Y ANGLE HIDE              (F lines per sprite, FRAME counting 0 .. F - 1)
//
// Names are bare words, or quoted with \" \\ and \xHH for other bytes. ant_Write's text read
// back gives the same file; a file read back from it gives the same text.
#pragma once
#include <string>

#include "tools/datpack/ani_file.h"

// The largest text ant_Read is given (a 64 MiB animation prints to about 220 MiB).
enum { ANI_TEXT_MAX_BYTES = 256 << 20 };

// The text of file. False, with why, for a value the text has no form for: x, y or angle
// infinite or not a number.
bool ant_Write(const AniFile &file, std::string *text, std::string *why);
// Parses text. False, with why as "SOURCE:LINE: what is wrong", for the first fault: a line
// out of place, a missing or extra field, something that is not a number, a value out of its
// field's range, more or fewer frames or sprites than the header says, or a text that ends
// early. Bounded: nothing is allocated beyond what the text's own lines hold, and no file over
// ANI_FILE_MAX_BYTES is made.
bool ant_Read(const std::string &text, const std::string &source, AniFile *out, std::string *why);
