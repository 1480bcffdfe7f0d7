// The Mixer's bump mapping (operation 13) and mosaic (operation 14).
#include <cstddef>
#include <cstring>

#include "streams/mixer_parts.h"

namespace {

enum {
    MOSAIC_SPAN = 2048,  // columns summed at once by the mosaic (a stack buffer)
    BUMP_FAST_K = 1 << 22,  // below this the displaced coordinates fit in 32 bits
    BUMP_LANE_LIMIT = 16384,  // sizes whose coordinates fit 16-bit lanes
};


template <typename Coord>
void BumpSpan(uint8_t *in, const uint8_t *bumpRow, const uint8_t *bumpUp, MixPlane tex, int w,
              int h, int y, int k, int x0, int x1) {
    for (int x = x0; x < x1; x++) {
        Coord u = x + (Coord)(bumpRow[x - 1] - bumpRow[x]) * k;
        Coord v = y + (Coord)(bumpUp[x] - bumpRow[x]) * k;
        int t = (u >= 0 && u < w && v >= 0 && v < h) ? tex.pixels[u + v * (Coord)tex.stride] : 0;
        in[x] = (uint8_t)((in[x] * t) >> 8);
    }
}

#if MIX_SSE2
// Sixteen pixels whose bump does not change toward their left and upper neighbours are not
// displaced: they read tex in place, as a plain multiply.
inline bool Flat16(const uint8_t *bumpRow, const uint8_t *bumpUp, int x) {
    __m128i b = mix_Load(bumpRow + x);
    __m128i eq = _mm_and_si128(_mm_cmpeq_epi8(b, mix_Load(bumpRow + x - 1)),
                               _mm_cmpeq_epi8(b, mix_Load(bumpUp + x)));
    return _mm_movemask_epi8(eq) == 0xFFFF;
}
#endif

#if MIX_SSE2
// Sixteen displaced pixels: offsets and bounds in 16-bit lanes, then the tex reads one by one
// (a lane outside tex reads its own pixel and is masked to 0). Needs |k| <= 128, sizes below
// BUMP_LANE_LIMIT and a tex stride that fits 16 bits.
void Bump16(uint8_t *row, const uint8_t *bumpRow, const uint8_t *bumpUp, const uint8_t *texRow,
            __m128i strideMul, int w, int h, int y, int x, __m128i kv) {
    const __m128i zero = _mm_setzero_si128();
    __m128i b = mix_Load(bumpRow + x), bl = mix_Load(bumpRow + x - 1), bu = mix_Load(bumpUp + x);
    __m128i steps = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    __m128i vLow = _mm_set1_epi16((short)(-y - 1)), vHigh = _mm_set1_epi16((short)(h - y));
    __m128i ok[2], offsets[4];
    alignas(16) int32_t offset[16];
    for (int half = 0; half < 2; half++) {
        __m128i bh = half ? _mm_unpackhi_epi8(b, zero) : _mm_unpacklo_epi8(b, zero);
        __m128i blh = half ? _mm_unpackhi_epi8(bl, zero) : _mm_unpacklo_epi8(bl, zero);
        __m128i buh = half ? _mm_unpackhi_epi8(bu, zero) : _mm_unpacklo_epi8(bu, zero);
        __m128i du = _mm_mullo_epi16(_mm_sub_epi16(blh, bh), kv);
        __m128i dv = _mm_mullo_epi16(_mm_sub_epi16(buh, bh), kv);
        __m128i xs = _mm_add_epi16(_mm_set1_epi16((short)(x + 8 * half)), steps);
        __m128i uLow = _mm_sub_epi16(_mm_set1_epi16(-1), xs);
        __m128i uHigh = _mm_sub_epi16(_mm_set1_epi16((short)w), xs);
        __m128i inside = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi16(du, uLow), _mm_cmplt_epi16(du, uHigh)),
                                       _mm_and_si128(_mm_cmpgt_epi16(dv, vLow), _mm_cmplt_epi16(dv, vHigh)));
        ok[half] = inside;
        __m128i o0 = _mm_madd_epi16(_mm_unpacklo_epi16(du, dv), strideMul);
        __m128i o1 = _mm_madd_epi16(_mm_unpackhi_epi16(du, dv), strideMul);
        offsets[2 * half] = _mm_and_si128(o0, _mm_unpacklo_epi16(inside, inside));
        offsets[2 * half + 1] = _mm_and_si128(o1, _mm_unpackhi_epi16(inside, inside));
    }
    const uint8_t *base = texRow + x;
    __m128i okBytes = _mm_packs_epi16(ok[0], ok[1]);
    __m128i tv;
    // A smooth bump often moves a whole run by the same step: then tex is read as a run too.
    __m128i first = _mm_shuffle_epi32(offsets[0], 0);
    __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(offsets[0], first), _mm_cmpeq_epi32(offsets[1], first)),
                                 _mm_and_si128(_mm_cmpeq_epi32(offsets[2], first), _mm_cmpeq_epi32(offsets[3], first)));
    if (_mm_movemask_epi8(same) == 0xFFFF && _mm_movemask_epi8(okBytes) == 0xFFFF) {
        tv = mix_Load(base + _mm_cvtsi128_si32(first));
    } else {
        alignas(16) uint8_t t[16];
        for (int i = 0; i < 4; i++) mix_Store((uint8_t *)(offset + 4 * i), offsets[i]);
        for (int i = 0; i < 16; i++) t[i] = base[i + offset[i]];
        tv = _mm_and_si128(mix_Load(t), okBytes);
    }
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i high = _mm_set1_epi16((short)0xFF00);
    __m128i iv = mix_Load(row + x);
    __m128i even = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(iv, low), _mm_and_si128(tv, low)), 8);
    __m128i odd = _mm_and_si128(_mm_mullo_epi16(_mm_srli_epi16(iv, 8), _mm_srli_epi16(tv, 8)), high);
    mix_Store(row + x, _mm_or_si128(even, odd));
}
#endif

void Bump(MixPlane in, MixPlane tex, MixPlane bump, int w, int h, int k) {
    if (h < 2) return;
    bool narrow = k > -BUMP_FAST_K && k < BUMP_FAST_K;
#if MIX_SSE2
    // All sixteen reads come before the writes, so a tex that is in itself takes the plain path.
    bool lanes = tex.pixels != in.pixels && k >= -128 && k <= 128 && w < BUMP_LANE_LIMIT && h < BUMP_LANE_LIMIT && tex.stride <= 32767;
    const __m128i kv = _mm_set1_epi16((short)k);
    const __m128i strideMul = _mm_set1_epi32(1 | (tex.stride << 16));
#endif
    for (int y = 1; y < h; y++) {
        uint8_t *row = in.pixels + (size_t)y * in.stride;
        const uint8_t *bumpRow = bump.pixels + (size_t)y * bump.stride;
        const uint8_t *bumpUp = bumpRow - bump.stride;
        if (!narrow) {
            BumpSpan<long long>(row, bumpRow, bumpUp, tex, w, h, y, k, 1, w);
        } else {
            int x = 1;
#if MIX_SSE2
            const uint8_t *texRow = tex.pixels + (size_t)y * tex.stride;
            for (; x + 16 <= w; x += 16) {
                if (Flat16(bumpRow, bumpUp, x)) {
                    mix_MultiplyRow(row + x, texRow + x, 16);
                } else if (lanes) {
                    Bump16(row, bumpRow, bumpUp, texRow, strideMul, w, h, y, x, kv);
                } else {
                    BumpSpan<int>(row, bumpRow, bumpUp, tex, w, h, y, k, x, x + 16);
                }
            }
#endif
            BumpSpan<int>(row, bumpRow, bumpUp, tex, w, h, y, k, x, w);
        }
        row[0] = row[1];
    }
    memcpy(in.pixels, in.pixels + in.stride, (size_t)w);
}

#if MIX_SSE2
// MosaicLine for a block size known when compiling: the block sum unrolls, one store a block.
template <int S>
int MosaicBlocks(const uint8_t *sums, uint8_t *line, int n) {
    int bx = 0;
    for (; bx + S <= n; bx += S) {
        uint8_t sum = 0;
        for (int i = 0; i < S; i++) sum = (uint8_t)(sum + sums[bx + i]);
        mix_Store(line + bx, _mm_set1_epi8((char)sum));
    }
    return bx;
}

typedef int (*MosaicBlocksFn)(const uint8_t *, uint8_t *, int);
const MosaicBlocksFn mosaicBlocks[17] = {
    nullptr, nullptr, nullptr, MosaicBlocks<3>, MosaicBlocks<4>, MosaicBlocks<5>, MosaicBlocks<6>,
    MosaicBlocks<7>, MosaicBlocks<8>, MosaicBlocks<9>, MosaicBlocks<10>, MosaicBlocks<11>,
    MosaicBlocks<12>, MosaicBlocks<13>, MosaicBlocks<14>, MosaicBlocks<15>, MosaicBlocks<16>};
#endif

// line gets, for every block of s columns (the last one clipped), the sum of the block's
// column sums, modulo 256. line has 16 bytes of room past n.
void MosaicLine(const uint8_t *sums, uint8_t *line, int n, int s) {
    int bx = 0;
#if MIX_SSE2
    if (s == 2) {
        const __m128i low = _mm_set1_epi16(0x00FF);
        for (; bx + 16 <= n; bx += 16) {
            __m128i v = mix_Load(sums + bx);
            __m128i pair = _mm_and_si128(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), low);
            mix_Store(line + bx, _mm_or_si128(pair, _mm_slli_epi16(pair, 8)));
        }
    } else if (s <= 16) {
        bx = mosaicBlocks[s](sums, line, n);
    }
#endif
    for (; bx < n; bx += s) {
        int bw = s < n - bx ? s : n - bx;
        uint8_t sum = 0;
        for (int i = 0; i < bw; i++) sum = (uint8_t)(sum + sums[bx + i]);
#if MIX_SSE2
        // Small blocks: one 16-byte store (line has room past n); the next block overwrites
        // what spills over.
        if (bw <= 16) {
            mix_Store(line + bx, _mm_set1_epi8((char)sum));
            continue;
        }
#endif
        memset(line + bx, sum, (size_t)bw);
    }
}

void Mosaic(MixPlane in, MixPlane tex, int w, int h, int k) {
    int s = k > 1 ? k : 1;
    if (s == 1) {  // blocks of one pixel: a copy
        for (int y = 0; y < h; y++)
            memmove(in.pixels + (size_t)y * in.stride, tex.pixels + (size_t)y * tex.stride, (size_t)w);
        return;
    }
    uint8_t sums[MOSAIC_SPAN];
    uint8_t line[MOSAIC_SPAN + 16];
    for (int by = 0; by < h; by += s) {
        int bh = s < h - by ? s : h - by;
        const uint8_t *t0 = tex.pixels + (size_t)by * tex.stride;
        uint8_t *i0 = in.pixels + (size_t)by * in.stride;
        if (s <= MOSAIC_SPAN) {
            int span = (MOSAIC_SPAN / s) * s;
            for (int cx = 0; cx < w; cx += span) {
                int cw = span < w - cx ? span : w - cx;
                memcpy(sums, t0 + cx, (size_t)cw);
                for (int y = 1; y < bh; y++) {
                    const uint8_t *t = t0 + (size_t)y * tex.stride + cx;
                    int i = 0;
#if MIX_SSE2
                    for (; i + 16 <= cw; i += 16) mix_Store(sums + i, _mm_add_epi8(mix_Load(sums + i), mix_Load(t + i)));
#endif
                    for (; i < cw; i++) sums[i] = (uint8_t)(sums[i] + t[i]);
                }
                MosaicLine(sums, line, cw, s);
                for (int y = 0; y < bh; y++) memcpy(i0 + (size_t)y * in.stride + cx, line, (size_t)cw);
            }
        } else {
            for (int bx = 0; bx < w; bx += s) {
                int bw = s < w - bx ? s : w - bx;
                unsigned sum = 0;
                for (int y = 0; y < bh; y++)
                    for (int i = 0; i < bw; i++) sum += t0[(size_t)y * tex.stride + bx + i];
                for (int y = 0; y < bh; y++) memset(i0 + (size_t)y * in.stride + bx, (uint8_t)sum, (size_t)bw);
            }
        }
    }
}

}  // namespace

void mix_Bump(MixPlane in, MixPlane tex, MixPlane bump, int w, int h, int k) { Bump(in, tex, bump, w, h, k); }
void mix_Mosaic(MixPlane in, MixPlane tex, int w, int h, int k) { Mosaic(in, tex, w, h, k); }
