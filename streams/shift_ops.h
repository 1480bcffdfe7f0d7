// The Shift's split scrolling: tex copied into in with each half rotated cyclically.
//
// Both images are addressed as rows of w bytes; segments beyond either block are skipped.
#pragma once
#include <cstddef>
#include <cstdint>

enum { SHF_HORIZONTAL = 0 };  // any other type is vertical

// Offset modulo size, in 0 .. size - 1 (a negative remainder counts from the other end).
int shf_Wrap(int offset, int size);

// Type 0: upper rows rotated left by x1, the others by x2. Other types: the left w / 2 columns
// of row y from tex row (y + y1) mod h, the next w / 2 from tex row (y + y2) mod h.
// Nothing happens when w or h is not positive.
void shf_Apply(int type, uint8_t *in, size_t inSize, const uint8_t *tex, size_t texSize, int w,
               int h, int x1, int x2, int y1, int y2);
