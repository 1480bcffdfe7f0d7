// Still pictures: the title revealed from the middle outward, held and faded to black
// (mode 1), and the end picture covered from the edges toward the middle (mode 0).
#pragma once

#include "base/image.h"

// 0 when Escape was pressed during the sequence, else 1.
int pic_Show(int mode, const IndexedImage *picture, IndexedImage *frame, const Palette *palette);

// The dimmed copy: rows of the upper band (0..229) above upper, and rows of the lower band
// below lower, lose their distance to that limit (at most 255) from every index, not below 0.
void pic_Dim(const IndexedImage *picture, IndexedImage *frame, int upper, int lower);

// How long pic_Show runs in a mode, in seconds: the reveal, the hold and the fade of mode 1,
// the cover of mode 0 (each loop ends on the first frame at or past its time).
double pic_Seconds(int mode);
