// Mirror levels as whole-row copies; the mirrored halves go through a 16-byte reversal.
#include "streams/mirror_ops.h"

#include <initializer_list>

#include "streams/block_copy.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// destination[n - 1 - i] = source[i] for i < n.
void ReverseCopy(uint8_t *destination, const uint8_t *source, int n) {
    int i = 0;
#if defined(__SSE2__)
    // Reverses a block by swapping ever smaller units: the four 32-bit lanes, the 16-bit halves of
    // each, then the bytes of each half. With n = 20, source bytes 0..15 land at 4..19 and the
    // loop below puts the last four at 3..0.
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128((const __m128i *)(source + i));
        v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
        v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
        v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        _mm_storeu_si128((__m128i *)(destination + n - 16 - i), v);
    }
#endif
    for (; i < n; i++) destination[n - 1 - i] = source[i];
}

// Bytes of tex row r (of rowLength bytes) that lie inside its block, at most rowLength.
int RowAvailable(size_t texSize, size_t r, int rowLength) {
    // With 25 bytes and rows of 10, rows 0 and 1 give 10, row 2 gives 5 and row 3 gives 0.
    size_t start = r * (size_t)rowLength;
    if (start >= texSize) return 0;
    size_t left = texSize - start;
    return left < (size_t)rowLength ? (int)left : rowLength;
}

// Row y of in (w bytes) lies wholly inside its block.
bool RowInside(size_t inSize, size_t y, int w) { return (y + 1) * (size_t)w <= inSize; }

}  // namespace

int mir_TexSize(int level, int w, int h, int *texWidth, int *texHeight) {
    switch (level) {
    case 0: *texWidth = w, *texHeight = h / 2; return 1;
    case 1: *texWidth = w / 2, *texHeight = h; return 1;
    case 2: *texWidth = w / 2, *texHeight = h / 2; return 1;
    case 3: *texWidth = w, *texHeight = h; return 1;
    default: return 0;
    }
}

int mir_Apply(int level, uint8_t *in, size_t inSize, const uint8_t *tex, size_t texSize, int w, int h) {
    if (level < 0 || level >= MIR_LEVELS) return 0;
    if (w <= 0 || h <= 0) return 1;
    switch (level) {
    case 0: {
        // Counted in bytes. At 4 x 4 it is 8: the first copy fills rows 0 and 1, then row 2 takes
        // tex row 1 and row 3 takes tex row 0.
        ptrdiff_t half = (ptrdiff_t)w * h / 2;
        blk_Copy(in, inSize, 0, tex, texSize, 0, half);
        for (int i = 0; i < h / 2; i++)
            blk_Copy(in, inSize, half + (ptrdiff_t)i * w, tex, texSize, half - (ptrdiff_t)(i + 1) * w, w);
        break;
    }
    case 1: {
        // An odd width leaves the middle column as it was: at w = 5, columns 0, 1, 3 and 4 are
        // written.
        int hw = w / 2;
        for (int y = 0; y < h && RowInside(inSize, y, w); y++) {
            int n = RowAvailable(texSize, y, hw);
            const uint8_t *t = tex + (size_t)y * hw;
            uint8_t *row = in + (size_t)y * w;
            memcpy(row, t, (size_t)n);
            // Placed by n, not hw, so that a short tex row still mirrors its first pixel onto the
            // right edge.
            ReverseCopy(row + w - n, t, n);
        }
        break;
    }
    case 2: {
        int hw = w / 2;
        if (hw == 0) break;
        ptrdiff_t quarter = (ptrdiff_t)w * h / 4;
        for (int r = 0; r < h && (ptrdiff_t)r * hw < quarter; r++) {
            int n = RowAvailable(texSize, r, hw);
            const uint8_t *t = tex + (size_t)r * hw;
            // Each tex row serves two rows at equal distance from the top and bottom. The lower
            // one may lie outside a short block while the upper one fits, so a miss skips just
            // that row.
            for (int y : {r, h - 1 - r}) {
                if (!RowInside(inSize, y, w)) continue;
                uint8_t *row = in + (size_t)y * w;
                memcpy(row, t, (size_t)n);
                ReverseCopy(row + w - n, t, n);
            }
        }
        break;
    }
    // Rows swap top for bottom but keep their left-to-right order, so this is a flip and not a
    // half turn.
    case 3:
        for (int y = 0; y < h; y++)
            blk_Copy(in, inSize, (ptrdiff_t)y * w, tex, texSize, (ptrdiff_t)(h - 1 - y) * w, w);
        break;
    }
    return 1;
}
