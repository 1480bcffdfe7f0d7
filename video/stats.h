// BRUMTOLIN_STATS=1: one line on standard error when the program ends,
// "frames N in S s: F fps, slowest T ms", counting the shown frames from the first scene frame.
#pragma once

void sta_Begin(void);   // the scenes start: count from here (when the setting asks for it)
void sta_Frame(void);   // one frame shown
void sta_Report(void);  // prints the line once; nothing when not counting
// 1 from sta_Begin (when the setting asks for counting) to sta_Report, else 0.
int sta_Counting(void);
