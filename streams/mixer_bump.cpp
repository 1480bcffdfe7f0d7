// The Mixer's bump mapping (operation 13) and mosaic (operation 14).
#include <cstddef>
#include <cstring>

#include "streams/byte_reads.h"
#include "streams/mixer_ops.h"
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
// The tex pixels of sixteen displaced pixels, 0 where the displaced position is outside tex.
// The position (u, v) = (x + du, y + dv) is clamped into tex and kept where clamping changed
// nothing; the clamped position always addresses a real pixel, so every lane reads, and the
// lanes outside are masked afterwards. Needs |k| <= 128 (du and dv fit 16 bits; x + du
// saturates, which stays outside), sizes below BUMP_LANE_LIMIT and a tex stride below 2^15.
inline __m128i BumpTex16(const uint8_t *bumpRow, const uint8_t *bumpUp, const uint8_t *texPixels,
                         __m128i strideMul, __m128i xs, __m128i ys, __m128i kv, __m128i wMax, __m128i hMax) {
    const __m128i zero = _mm_setzero_si128();
    __m128i b = mix_Load(bumpRow), bl = mix_Load(bumpRow - 1), bu = mix_Load(bumpUp);
    __m128i ok[2];
    alignas(16) int32_t offset[16];
    for (int half = 0; half < 2; half++) {
        __m128i bh = half ? _mm_unpackhi_epi8(b, zero) : _mm_unpacklo_epi8(b, zero);
        __m128i blh = half ? _mm_unpackhi_epi8(bl, zero) : _mm_unpacklo_epi8(bl, zero);
        __m128i buh = half ? _mm_unpackhi_epi8(bu, zero) : _mm_unpacklo_epi8(bu, zero);
        __m128i x = half ? _mm_add_epi16(xs, _mm_set1_epi16(8)) : xs;
        __m128i u = _mm_adds_epi16(x, _mm_mullo_epi16(_mm_sub_epi16(blh, bh), kv));
        __m128i v = _mm_adds_epi16(ys, _mm_mullo_epi16(_mm_sub_epi16(buh, bh), kv));
        __m128i uc = _mm_min_epi16(_mm_max_epi16(u, zero), wMax);
        __m128i vc = _mm_min_epi16(_mm_max_epi16(v, zero), hMax);
        ok[half] = _mm_and_si128(_mm_cmpeq_epi16(u, uc), _mm_cmpeq_epi16(v, vc));
        _mm_store_si128((__m128i *)(offset + 8 * half), _mm_madd_epi16(_mm_unpacklo_epi16(uc, vc), strideMul));
        _mm_store_si128((__m128i *)(offset + 8 * half + 4), _mm_madd_epi16(_mm_unpackhi_epi16(uc, vc), strideMul));
    }
    return _mm_and_si128(brd_Read16(texPixels, offset), _mm_packs_epi16(ok[0], ok[1]));
}

// I = (I * T) >> 8 for sixteen pixels.
inline void Multiply16(uint8_t *in, __m128i tv) { mix_Store(in, mix_Multiply16(mix_Load(in), tv)); }
#endif

#if MIX_SSE2
// Constants of the displaced reads: tex stride multiplier pairs (1, stride), k, the largest
// column and row, and the lane steps 0..7.
struct BumpLanes {
    __m128i strideMul, kv, wMax, hMax, steps;
};

// How a row of sixteen-pixel blocks goes. A block whose bump does not change is a plain
// multiply, but testing for it costs a branch the processor guesses wrong where flat and
// sloped blocks mix; so each row follows the row above: under a quarter of its blocks flat,
// the row displaces every block without the test, and every eighth such row tests again.
struct BumpRowWay {
    bool skipFlat = false;
    int skipped = 0;
    bool TestFlat() const { return !skipFlat; }
    void Done(int flat, int blocks) {
        if (!skipFlat) {
            skipFlat = flat * 4 < blocks;
            skipped = 0;
        } else if (++skipped == 8) {
            skipFlat = false;
        }
    }
};

// Columns x .. up to the last whole block of a row; returns where the blocks stopped.
int BumpRowSse2(uint8_t *row, const uint8_t *bumpRow, const uint8_t *bumpUp, const uint8_t *texRow,
                const uint8_t *texPixels, const BumpLanes &c, int x, int w, int y, BumpRowWay *way) {
    const __m128i ys = _mm_set1_epi16((short)y);
    int flat = 0, blocks = 0;
    bool test = way->TestFlat();
    for (; x + 16 <= w; x += 16, blocks++) {
        if (test && Flat16(bumpRow, bumpUp, x)) {
            flat++;
            mix_MultiplyRow(row + x, texRow + x, 16);
            continue;
        }
        __m128i xs = _mm_add_epi16(_mm_set1_epi16((short)x), c.steps);
        Multiply16(row + x, BumpTex16(bumpRow + x, bumpUp + x, texPixels, c.strideMul, xs, ys, c.kv, c.wMax, c.hMax));
    }
    way->Done(flat, blocks);
    return x;
}
#endif

#if MIX_AVX2
// BumpTex16 with the sixteen positions in one register of 16-bit lanes.
__attribute__((target("avx2"))) inline __m128i BumpTex16Avx2(const uint8_t *bumpRow, const uint8_t *bumpUp,
                                                             const uint8_t *texPixels, __m256i strideMul, __m256i xs,
                                                             __m256i ys, __m256i kv, __m256i wMax, __m256i hMax) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i b = _mm256_cvtepu8_epi16(mix_Load(bumpRow));
    __m256i bl = _mm256_cvtepu8_epi16(mix_Load(bumpRow - 1));
    __m256i bu = _mm256_cvtepu8_epi16(mix_Load(bumpUp));
    __m256i u = _mm256_adds_epi16(xs, _mm256_mullo_epi16(_mm256_sub_epi16(bl, b), kv));
    __m256i v = _mm256_adds_epi16(ys, _mm256_mullo_epi16(_mm256_sub_epi16(bu, b), kv));
    __m256i uc = _mm256_min_epi16(_mm256_max_epi16(u, zero), wMax);
    __m256i vc = _mm256_min_epi16(_mm256_max_epi16(v, zero), hMax);
    __m256i ok = _mm256_and_si256(_mm256_cmpeq_epi16(u, uc), _mm256_cmpeq_epi16(v, vc));
    alignas(32) int32_t offset[16];
    __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(uc, vc), strideMul);  // pixels 0-3, 8-11
    __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(uc, vc), strideMul);  // pixels 4-7, 12-15
    _mm256_store_si256((__m256i *)offset, _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_store_si256((__m256i *)(offset + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
    __m128i okBytes = _mm_packs_epi16(_mm256_castsi256_si128(ok), _mm256_extracti128_si256(ok, 1));
    return _mm_and_si128(brd_Read16(texPixels, offset), okBytes);
}

// BumpRowSse2 with BumpTex16Avx2.
__attribute__((target("avx2"))) int BumpRowAvx2(uint8_t *row, const uint8_t *bumpRow, const uint8_t *bumpUp,
                                                const uint8_t *texRow, const uint8_t *texPixels, const BumpLanes &c,
                                                int x, int w, int y, BumpRowWay *way) {
    const __m256i ys = _mm256_set1_epi16((short)y), kv = _mm256_broadcastsi128_si256(c.kv);
    const __m256i strideMul = _mm256_broadcastsi128_si256(c.strideMul);
    const __m256i wMax = _mm256_broadcastsi128_si256(c.wMax), hMax = _mm256_broadcastsi128_si256(c.hMax);
    const __m256i steps = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int flat = 0, blocks = 0;
    bool test = way->TestFlat();
    for (; x + 16 <= w; x += 16, blocks++) {
        if (test && Flat16(bumpRow, bumpUp, x)) {
            flat++;
            mix_MultiplyRow(row + x, texRow + x, 16);
            continue;
        }
        __m256i xs = _mm256_add_epi16(_mm256_set1_epi16((short)x), steps);
        Multiply16(row + x, BumpTex16Avx2(bumpRow + x, bumpUp + x, texPixels, strideMul, xs, ys, kv, wMax, hMax));
    }
    way->Done(flat, blocks);
    return x;
}
#endif

#if MIX_AVX2
enum {
    BUMP_WINDOW_BACK = 32,   // a 64-pixel block reads tex from 32 columns before it ...
    BUMP_WINDOW_AHEAD = 96,  // ... to 96 after its start: 128 bytes, two registers
    BUMP_MAX_ROWS = 16,      // a block reading more tex rows than this takes the AVX2 form
};

#define BUMP_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

// GCC 12's AVX-512 headers build some results on a deliberately undefined register, which its
// flow analysis then reports as "may be used uninitialized" once the sanitizers are on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

// Sixty-four displaced pixels at a time where the processor has AVX-512 with byte permutes.
// Instead of reading tex pixel by pixel, the block goes through the tex rows its pixels come
// from: each row's 128 bytes around the block go into two registers and one permute picks
// every pixel's byte by its column; the pixels of that row take it. A flat block reads one
// row. Blocks that reach further than the window or over more than BUMP_MAX_ROWS rows, and
// the columns within BUMP_WINDOW_BACK of the edges, take the AVX2 form.
BUMP_AVX512 int BumpRowAvx512(uint8_t *row, const uint8_t *bumpRow, const uint8_t *bumpUp, const uint8_t *texRow,
                              const uint8_t *texPixels, int texStride, const BumpLanes &c, int x, int w, int h, int y,
                              int k, BumpRowWay *way) {
    BumpRowWay edges;
    x = BumpRowAvx2(row, bumpRow, bumpUp, texRow, texPixels, c, x, w < BUMP_WINDOW_BACK + 1 ? w : BUMP_WINDOW_BACK + 1, y,
                    &edges);
    const __m512i kv = _mm512_set1_epi16((short)k), ys = _mm512_set1_epi16((short)y), zero = _mm512_setzero_si512();
    const __m512i wMax = _mm512_set1_epi16((short)(w - 1)), hMax = _mm512_set1_epi16((short)(h - 1));
    const __m512i steps = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                           13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i window = _mm512_set1_epi16(BUMP_WINDOW_BACK + BUMP_WINDOW_AHEAD);
    const __m512i low = _mm512_set1_epi16(0x00FF), high = _mm512_set1_epi16((short)0xFF00);
    int flat = 0, blocks = 0;
    bool test = way->TestFlat();
    for (; x >= BUMP_WINDOW_BACK && x + BUMP_WINDOW_AHEAD <= w; x += 64, blocks++) {
        if (test) {
            __m512i b = _mm512_loadu_si512(bumpRow + x);
            if (!(_mm512_cmpneq_epi8_mask(b, _mm512_loadu_si512(bumpRow + x - 1)) |
                  _mm512_cmpneq_epi8_mask(b, _mm512_loadu_si512(bumpUp + x)))) {
                flat++;
                mix_MultiplyRow(row + x, texRow + x, 64);
                continue;
            }
        }
        __m512i vc[2], index[2];
        __mmask32 ok[2], outside = 0;
        for (int half = 0; half < 2; half++) {
            int x0 = x + 32 * half;
            __m512i b = _mm512_cvtepu8_epi16(_mm256_loadu_si256((const __m256i *)(bumpRow + x0)));
            __m512i bl = _mm512_cvtepu8_epi16(_mm256_loadu_si256((const __m256i *)(bumpRow + x0 - 1)));
            __m512i bu = _mm512_cvtepu8_epi16(_mm256_loadu_si256((const __m256i *)(bumpUp + x0)));
            __m512i u = _mm512_adds_epi16(_mm512_add_epi16(_mm512_set1_epi16((short)x0), steps),
                                          _mm512_mullo_epi16(_mm512_sub_epi16(bl, b), kv));
            __m512i v = _mm512_adds_epi16(ys, _mm512_mullo_epi16(_mm512_sub_epi16(bu, b), kv));
            __m512i uc = _mm512_min_epi16(_mm512_max_epi16(u, zero), wMax);
            vc[half] = _mm512_min_epi16(_mm512_max_epi16(v, zero), hMax);
            ok[half] = _mm512_cmpeq_epi16_mask(u, uc) & _mm512_cmpeq_epi16_mask(v, vc[half]);
            index[half] = _mm512_sub_epi16(uc, _mm512_set1_epi16((short)(x - BUMP_WINDOW_BACK)));
            outside |= _mm512_cmpge_epu16_mask(index[half], window);
        }
        if (outside) {
            BumpRowAvx2(row, bumpRow, bumpUp, texRow, texPixels, c, x, x + 64, y, &edges);
            continue;
        }
        __m512i bytes = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi16_epi8(index[0])),
                                           _mm512_cvtepi16_epi8(index[1]), 1);
        // The rows the block reads, lowest to highest; each turn's loads and permute do not
        // wait on the turn before, only the merge does.
        __m256i least = _mm256_min_epu16(_mm512_castsi512_si256(_mm512_min_epu16(vc[0], vc[1])),
                                         _mm512_extracti64x4_epi64(_mm512_min_epu16(vc[0], vc[1]), 1));
        __m256i most = _mm256_max_epu16(_mm512_castsi512_si256(_mm512_max_epu16(vc[0], vc[1])),
                                        _mm512_extracti64x4_epi64(_mm512_max_epu16(vc[0], vc[1]), 1));
        const __m128i all = _mm_set1_epi16(-1);
        int first = _mm_cvtsi128_si32(_mm_minpos_epu16(_mm_min_epu16(_mm256_castsi256_si128(least),
                                                                     _mm256_extracti128_si256(least, 1)))) & 0xFFFF;
        int last = 0xFFFF - (_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_xor_si128(
                                 _mm_max_epu16(_mm256_castsi256_si128(most), _mm256_extracti128_si256(most, 1)), all))) & 0xFFFF);
        if (last - first >= BUMP_MAX_ROWS) {
            BumpRowAvx2(row, bumpRow, bumpUp, texRow, texPixels, c, x, x + 64, y, &edges);
            continue;
        }
        // Each pixel's row counted from the first, one byte a pixel: one compare a turn.
        const __m512i base = _mm512_set1_epi16((short)first);
        __m512i rel = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi16_epi8(_mm512_sub_epi16(vc[0], base))),
                                         _mm512_cvtepi16_epi8(_mm512_sub_epi16(vc[1], base)), 1);
        __m512i tv = zero;
        for (int r = first; r <= last; r++) {
            __mmask64 take = _mm512_cmpeq_epi8_mask(rel, _mm512_set1_epi8((char)(r - first)));
            const uint8_t *from = texPixels + (size_t)r * texStride + x - BUMP_WINDOW_BACK;
            __m512i got = _mm512_permutex2var_epi8(_mm512_loadu_si512(from), bytes, _mm512_loadu_si512(from + 64));
            tv = _mm512_mask_mov_epi8(tv, take, got);
        }
        tv = _mm512_maskz_mov_epi8((__mmask64)ok[0] | (__mmask64)ok[1] << 32, tv);
        __m512i iv = _mm512_loadu_si512(row + x);
        __m512i even = _mm512_srli_epi16(_mm512_mullo_epi16(_mm512_and_si512(iv, low), _mm512_and_si512(tv, low)), 8);
        __m512i odd = _mm512_and_si512(_mm512_mullo_epi16(_mm512_srli_epi16(iv, 8), _mm512_srli_epi16(tv, 8)), high);
        _mm512_storeu_si512(row + x, _mm512_or_si512(even, odd));
    }
    way->Done(flat, blocks);
    return BumpRowAvx2(row, bumpRow, bumpUp, texRow, texPixels, c, x, w, y, &edges);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

void Bump(MixPlane in, MixPlane tex, MixPlane bump, int w, int h, int k) {
    if (h < 2) return;
    bool narrow = k > -BUMP_FAST_K && k < BUMP_FAST_K;
#if MIX_SSE2
    // All sixteen reads come before the writes, so a tex that is in itself takes the plain path.
    bool lanes = tex.pixels != in.pixels && k >= -128 && k <= 128 && w < BUMP_LANE_LIMIT && h < BUMP_LANE_LIMIT && tex.stride <= 32767;
    const BumpLanes c = {_mm_set1_epi32(1 | (tex.stride << 16)), _mm_set1_epi16((short)k), _mm_set1_epi16((short)(w - 1)),
                         _mm_set1_epi16((short)(h - 1)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7)};
    BumpRowWay way;
    int level = mix_FormLimit();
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
            if (lanes && level >= MIX_LEVEL_AVX512) {
#if MIX_AVX2
                x = BumpRowAvx512(row, bumpRow, bumpUp, texRow, tex.pixels, tex.stride, c, x, w, h, y, k, &way);
#endif
            } else if (lanes && level >= MIX_LEVEL_AVX2) {
#if MIX_AVX2
                x = BumpRowAvx2(row, bumpRow, bumpUp, texRow, tex.pixels, c, x, w, y, &way);
#endif
            } else if (lanes && level >= MIX_LEVEL_SSE2) {
                x = BumpRowSse2(row, bumpRow, bumpUp, texRow, tex.pixels, c, x, w, y, &way);
            } else if (level >= MIX_LEVEL_SSE2) {
                for (; x + 16 <= w; x += 16) {
                    if (Flat16(bumpRow, bumpUp, x))
                        mix_MultiplyRow(row + x, texRow + x, 16);
                    else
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
