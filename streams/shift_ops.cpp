// Shift as block copies: two per row horizontally, one per half-row vertically.
#include "streams/shift_ops.h"

#include "streams/block_copy.h"

// The C++ remainder takes the sign of offset: -3 % 10 is -3, which becomes 7. size must not be 0.
int shf_Wrap(int offset, int size) {
    int r = offset % size;
    return r < 0 ? r + size : r;
}

void shf_Apply(int type, uint8_t *in, size_t inSize, const uint8_t *tex, size_t texSize, int w,
               int h, int x1, int x2, int y1, int y2) {
    if (w <= 0 || h <= 0) return;
    if (type == SHF_HORIZONTAL) {
        // Half the pixel count, compared with row starts: at w 4, h 5 it is 10, so the middle row,
        // starting at 8, still counts as upper.
        ptrdiff_t half = (ptrdiff_t)w * h / 2;
        int upper = shf_Wrap(x1, w), lower = shf_Wrap(x2, w);
        for (int y = 0; y < h; y++) {
            ptrdiff_t row = (ptrdiff_t)y * w;
            int off = row < half ? upper : lower;
            // With w 10 and off 3, columns 0 to 6 take tex 3 to 9, then 7 to 9 take 0 to 2.
            blk_Copy(in, inSize, row, tex, texSize, row + off, w - off);
            blk_Copy(in, inSize, row + w - off, tex, texSize, row, off);
        }
        return;
    }
    int hw = w / 2;
    int left = shf_Wrap(y1, h), right = shf_Wrap(y2, h);
    for (int y = 0; y < h; y++) {
        ptrdiff_t row = (ptrdiff_t)y * w;
        blk_Copy(in, inSize, row, tex, texSize, (ptrdiff_t)((y + left) % h) * w, hw);
        blk_Copy(in, inSize, row + hw, tex, texSize, (ptrdiff_t)((y + right) % h) * w + hw, hw);
    }
}
