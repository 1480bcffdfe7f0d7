// The still mode of the browser page (?still=SECONDS): the demo runs on the virtual clock at
// 60 frames a second (program/virtual_run.h), silent and as fast as it can, to the first frame
// at or past the time asked; that frame is then shown on the display. It is the frame the
// capture tool writes first from the same time at the same rate, byte for byte.
#pragma once

enum { STILL_FPS = 60 };

// Runs to the frame at `seconds` (the last one shown when the demo ends before) and shows it.
// Returns the program's exit code; the still stays on the display.
int still_Show(double seconds);
