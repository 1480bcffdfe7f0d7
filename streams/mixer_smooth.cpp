// The Mixer's smoothing passes, operations 10, 11 and 21. Each runs in place and its in-place
// order is part of its output (a pass reads pixels it has already written); the fast forms
// below give the same bytes as the plain loops, which the tests keep as the reference.
#include <cstddef>
#include <cstring>

#include "streams/mixer_ops.h"
#include "streams/mixer_parts.h"


namespace {

// ---- Smoothing. P(c, y) = p[c + y * stride]; c may be w or w + 1 (the next row's first
// pixels when stride == w).

// Operation 10 by its definition, the reference for the block form below: for each start
// column x, k passes; each pass runs y = 2 .. h - 3 and at every y sets, for c = x .. x + 2 in
// turn,
//   P(c, y) = (P(c, y - 2) + P(c, y - 1) + P(c, y + 1) + P(c, y + 2)) >> 2
// in place, so P(c, y - 1) is already this pass's value.
void SmoothVPlain(uint8_t *p, int s, int w, int h, int k) {
    for (int x = 0; x < w; x++)
        for (int pass = 0; pass < k; pass++)
            for (int y = 2; y <= h - 3; y++)
                for (int c = x; c <= x + 2; c++) {
                    uint8_t *q = p + c + (ptrdiff_t)y * s;
                    *q = (uint8_t)((q[-2 * s] + q[-s] + q[s] + q[2 * s]) >> 2);
                }
}

// One in-place top-down pass over rows y0..y1 of the column at p.
void ColumnPass(uint8_t *p, int s, int y0, int y1) {
    int a = p[(y0 - 2) * s], b = p[(y0 - 1) * s], c = p[(y0 + 1) * s];
    for (int y = y0; y <= y1; y++) {
        int d = p[(y + 2) * s];
        int v = (a + b + c + d) >> 2;
        p[y * s] = (uint8_t)v;
        a = b;
        b = v;
        c = d;
    }
}

#if MIX_SSE2
// Sixteen columns as two registers of 16-bit lanes.
struct Lanes {
    __m128i lo, hi;
};
inline Lanes Widen(__m128i v) {
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)};
}
inline Lanes Quarter(Lanes a, Lanes b, Lanes c, Lanes d) {
    return {_mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a.lo, b.lo), _mm_add_epi16(c.lo, d.lo)), 2),
            _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a.hi, b.hi), _mm_add_epi16(c.hi, d.hi)), 2)};
}

// Three passes of ColumnPass over 16 neighbouring columns in one sweep, the same bytes: with S0 the column as it stands and Sj the
// column after pass j, rows y0..y1 of pass j are
//   Sj(y) = (Sj(y - 2) + Sj(y - 1) + Sj-1(y + 1) + Sj-1(y + 2)) >> 2
// and rows outside keep S0. So pass j can follow pass j - 1 two rows behind: at step t pass 1
// makes S1(t), pass 2 S2(t - 2) from S1(t - 1) and S1(t), pass 3 S3(t - 4), the only one
// written. The three chains are independent within a step, which keeps the processor busy
// where a single pass waits on its own last result, and each row is read and written once.
void ColumnPasses3x16(uint8_t *p, int s, int y0, int y1) {
    auto row = [&](int y) { return Widen(mix_Load(p + (ptrdiff_t)y * s)); };
    Lanes a1 = row(y0 - 2), b1 = row(y0 - 1), c1 = row(y0 + 1);
    Lanes a2 = a1, b2 = b1, a3 = a1, b3 = b1;
    for (int t = y0; t <= y1 + 4; t++) {
        Lanes v1;
        if (t <= y1) {
            Lanes d1 = row(t + 2);
            v1 = Quarter(a1, b1, c1, d1);
            c1 = d1;
        } else if (t <= y1 + 2) {
            v1 = row(t);  // below the rows a pass changes: unchanged, never written
        } else {
            v1 = b1;  // past the rows pass 2 reads: not used
        }
        Lanes s1Before = b1;
        a1 = b1, b1 = v1;
        if (t - 2 < y0) continue;
        Lanes v2 = t - 2 <= y1 ? Quarter(a2, b2, s1Before, v1) : row(t - 2);
        Lanes s2Before = b2;
        a2 = b2, b2 = v2;
        if (t - 4 < y0) continue;
        Lanes v3 = Quarter(a3, b3, s2Before, v2);
        a3 = b3, b3 = v3;
        mix_Store(p + (ptrdiff_t)(t - 4) * s, _mm_packus_epi16(v3.lo, v3.hi));
    }
}
#endif

#if MIX_AVX2
MIX_AVX2_INLINE __m256i Widen16(__m128i c) { return _mm256_cvtepu8_epi16(c); }
MIX_AVX2_INLINE __m128i Narrow16(__m256i v) {
    return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}
MIX_AVX2_INLINE __m256i Times21x16(__m256i a) {
    return _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(a, 4), _mm256_slli_epi16(a, 2)), a);
}
MIX_AVX2_INLINE __m256i Quarter16(__m256i a, __m256i b, __m256i c, __m256i d) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(a, b), _mm256_add_epi16(c, d)), 2);
}

// ColumnPasses3x16 with the sixteen columns in one register of 16-bit lanes.
__attribute__((target("avx2"))) void ColumnPasses3x16Avx2(uint8_t *p, int s, int y0, int y1) {
    __m256i a1 = Widen16(mix_Load(p + (ptrdiff_t)(y0 - 2) * s)), b1 = Widen16(mix_Load(p + (ptrdiff_t)(y0 - 1) * s));
    __m256i c1 = Widen16(mix_Load(p + (ptrdiff_t)(y0 + 1) * s));
    __m256i a2 = a1, b2 = b1, a3 = a1, b3 = b1;
    for (int t = y0; t <= y1 + 4; t++) {
        __m256i v1;
        if (t <= y1) {
            __m256i d1 = Widen16(mix_Load(p + (ptrdiff_t)(t + 2) * s));
            v1 = Quarter16(a1, b1, c1, d1);
            c1 = d1;
        } else if (t <= y1 + 2) {
            v1 = Widen16(mix_Load(p + (ptrdiff_t)t * s));
        } else {
            v1 = b1;
        }
        __m256i s1Before = b1;
        a1 = b1, b1 = v1;
        if (t - 2 < y0) continue;
        __m256i v2 = t - 2 <= y1 ? Quarter16(a2, b2, s1Before, v1) : Widen16(mix_Load(p + (ptrdiff_t)(t - 2) * s));
        __m256i s2Before = b2;
        a2 = b2, b2 = v2;
        if (t - 4 < y0) continue;
        __m256i v3 = Quarter16(a3, b3, s2Before, v2);
        a3 = b3, b3 = v3;
        mix_Store(p + (ptrdiff_t)(t - 4) * s, Narrow16(v3));
    }
}
#endif

// Operation 10 on a contiguous block. Columns never read each other, so the order between
// columns is free: column c (2 <= c < w) gets the k passes of start columns c - 2, c - 1 and c
// in a row. Columns w and w + 1 of that loop are the next row's columns 0 and 1, so
// image columns 0 and 1 also get passes shifted one row down (reading row h in the slack).
void SmoothV(uint8_t *p, int s, int w, int h, int k) {
    if (k <= 0 || h < 5) return;
    if (s != w || w < 3) {
        SmoothVPlain(p, s, w, h, k);
        return;
    }
    long long passes = 3LL * k;
    int c = 2;
#if MIX_AVX2
    if (mix_FormLimit() >= MIX_LEVEL_AVX2)
        for (; c + 16 <= w; c += 16)
            for (long long i = 0; i < k; i++) ColumnPasses3x16Avx2(p + c, s, 2, h - 3);  // 3 k passes
#endif
#if MIX_SSE2
    for (; c + 16 <= w; c += 16)
        for (long long i = 0; i < k; i++) ColumnPasses3x16(p + c, s, 2, h - 3);
#endif
    for (; c < w; c++)
        for (long long i = 0; i < passes; i++) ColumnPass(p + c, s, 2, h - 3);
    for (long long i = 0; i < k; i++) ColumnPass(p, s, 2, h - 3);
    for (long long i = 0; i < 2LL * k; i++) ColumnPass(p, s, 3, h - 2);
    for (long long i = 0; i < 2LL * k; i++) ColumnPass(p + 1, s, 2, h - 3);
    for (long long i = 0; i < k; i++) ColumnPass(p + 1, s, 3, h - 2);
}

// Operations 11 and 21 in closed form. Within a step, n1 and n2 are floors of quarter sums of
// n0 and pass-start pixels, and the next step's n0 is a quarter sum of them again. Since
// floor((floor(a / 4) + b) / 4) = floor((a + 4b) / 16) for integers, the nested floors fold
// into one, and each row becomes a recurrence on the finished pixels alone, with the
// pass-start pixels (and the neighbour rows) gathered into one term K per column that does
// not depend on the chain. K is computed SMOOTH_CHUNK columns ahead with vector lanes; the
// chain only reads it back, so its critical path is one multiply-add and a shift per pixel.
// All sums stay below 2^14 (64 times 255), which 16-bit lanes hold.
//
// Operation 11, with a(x) the finished P(x) and O the pass-start row (a(1) = O(1)):
//   a(2)     = (O(0) + O(1) + O(3) + O(4)) >> 2
//   a(x + 1) = (21 a(x) + 17 a(x - 1) + O(x + 2) + 21 O(x + 3) + 4 O(x + 4)) >> 6
// Operation 21, with S(c) = P(c, y - 1) + P(c, y + 1) (both fixed while row y runs):
//   a(1)     = (P(0) + O(2) + S(1)) >> 2
//   a(x + 1) = (17 a(x) + 17 S(x + 1) + 4 S(x + 2) + O(x + 2) + 4 O(x + 3)) >> 6
// The last step writes two pixels from the finished a and the pass-start row:
//   operation 11: P(w - 2) = (a(w - 4) + a(w - 3) + O(w - 1) + O(w)) >> 2,
//                 P(w - 1) = (a(w - 3) + P(w - 2) + O(w) + O(w + 1)) >> 2
//   operation 21: P(w - 1) = (a(w - 2) + O(w) + S(w - 1)) >> 2,
//                 P(w)     = (P(w - 1) + O(w + 1) + S(w)) >> 2

enum {
    SMOOTH_CHUNK = 256,  // columns of K computed ahead of the chain (stack buffer)
    SMOOTH_PAIR_WIDTH = 2048,  // widest row operation 21 runs two rows at a time (stack buffers)
};

// K of operation 11 for columns x0 .. x0 + n - 1: O(x + 2) + 21 O(x + 3) + 4 O(x + 4).
void SmoothHTerms(uint16_t *K, const uint8_t *r, int x0, int n) {
    int i = 0;
#if MIX_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const uint8_t *q = r + x0 + i;
        __m128i o2 = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(q + 2)), zero);
        __m128i o3 = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(q + 3)), zero);
        __m128i o4 = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(q + 4)), zero);
        __m128i k = _mm_add_epi16(_mm_add_epi16(o2, _mm_mullo_epi16(o3, _mm_set1_epi16(21))),
                                  _mm_slli_epi16(o4, 2));
        _mm_storeu_si128((__m128i *)(K + i), k);
    }
#endif
    for (; i < n; i++) {
        const uint8_t *q = r + x0 + i;
        K[i] = (uint16_t)(q[2] + 21 * q[3] + 4 * q[4]);
    }
}

// K of operation 21 for columns x0 .. x0 + n - 1: 17 S(x + 1) + 4 S(x + 2) + O(x + 2) + 4 O(x + 3);
// without UP, S is the row below alone (the row above is added later).
template <bool UP>
void Smooth4Terms(uint16_t *K, const uint8_t *r, const uint8_t *up, const uint8_t *dn, int x0, int n) {
    int i = 0;
#if MIX_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        int x = x0 + i;
        auto at = [&](const uint8_t *q) { return _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)q), zero); };
        __m128i s1 = UP ? _mm_add_epi16(at(up + x + 1), at(dn + x + 1)) : at(dn + x + 1);
        __m128i s2 = UP ? _mm_add_epi16(at(up + x + 2), at(dn + x + 2)) : at(dn + x + 2);
        __m128i k = _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(s1, 4), s1),
                                  _mm_add_epi16(at(r + x + 2), _mm_slli_epi16(_mm_add_epi16(s2, at(r + x + 3)), 2)));
        _mm_storeu_si128((__m128i *)(K + i), k);
    }
#endif
    for (; i < n; i++) {
        int x = x0 + i;
        int s1 = UP ? up[x + 1] + dn[x + 1] : dn[x + 1], s2 = UP ? up[x + 2] + dn[x + 2] : dn[x + 2];
        K[i] = (uint16_t)(17 * s1 + 4 * s2 + r[x + 2] + 4 * r[x + 3]);
    }
}

// One pass of operation 11 over ROWS independent rows (w >= 5), their chains interleaved.
template <int ROWS>
void SmoothHPass(uint8_t *const *r, int w) {
    uint16_t K[ROWS][SMOOTH_CHUNK];
    int a[ROWS], b[ROWS];  // a(x), a(x - 1)
    for (int i = 0; i < ROWS; i++) {
        b[i] = r[i][1];
        a[i] = (r[i][0] + r[i][1] + r[i][3] + r[i][4]) >> 2;
        r[i][2] = (uint8_t)a[i];
    }
    // Transitions x -> x + 1 for x = 2 .. w - 4; K for x reads up to O(x + 4), which the chain
    // (finished up to column x) has not reached.
    for (int x0 = 2; x0 <= w - 4; x0 += SMOOTH_CHUNK) {
        int n = w - 3 - x0 < SMOOTH_CHUNK ? w - 3 - x0 : SMOOTH_CHUNK;
        for (int i = 0; i < ROWS; i++) SmoothHTerms(K[i], r[i], x0, n);
        for (int j = 0; j < n; j++)
            for (int i = 0; i < ROWS; i++) {
                int v = (21 * a[i] + 17 * b[i] + K[i][j]) >> 6;
                b[i] = a[i];
                a[i] = v;
                r[i][x0 + j + 1] = (uint8_t)v;
            }
    }
    for (int i = 0; i < ROWS; i++) {
        uint8_t *q = r[i];
        int n1 = (b[i] + a[i] + q[w - 1] + q[w]) >> 2;
        int n2 = (a[i] + n1 + q[w] + q[w + 1]) >> 2;
        q[w - 2] = (uint8_t)n1;
        q[w - 1] = (uint8_t)n2;
    }
}

#if MIX_SSE2
enum { SMOOTH_TILE_WIDTH = 1024 };  // widest row the 16-row transposed path holds (stack buffer)

// Transposes a 16 x 16 byte tile: four rounds of the same interleave, each rotating the
// register and byte index bits by one.
inline void Transpose16(__m128i m[16]) {
    for (int round = 0; round < 4; round++) {
        __m128i t[16];
        for (int i = 0; i < 8; i++) {
            t[2 * i] = _mm_unpacklo_epi8(m[i], m[i + 8]);
            t[2 * i + 1] = _mm_unpackhi_epi8(m[i], m[i + 8]);
        }
        for (int i = 0; i < 16; i++) m[i] = t[i];
    }
}

// 21 a, 17 b and 4 c with shifts, which are quicker on the chain than a multiply.
inline __m128i Times21(__m128i a) { return _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(a, 4), _mm_slli_epi16(a, 2)), a); }
inline __m128i Times17(__m128i a) { return _mm_add_epi16(_mm_slli_epi16(a, 4), a); }

// One pass of operation 11 over a column-major block: col[c] holds column c of 16 rows.
// The two halves of the rows are two independent chains in 16-bit lanes.
void SmoothHColumns(__m128i *col, int w) {
    const __m128i zero = _mm_setzero_si128();
    auto lo = [&](int c) { return _mm_unpacklo_epi8(col[c], zero); };
    auto hi = [&](int c) { return _mm_unpackhi_epi8(col[c], zero); };
    __m128i bL = lo(1), bH = hi(1);
    __m128i aL = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo(0), bL), _mm_add_epi16(lo(3), lo(4))), 2);
    __m128i aH = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi(0), bH), _mm_add_epi16(hi(3), hi(4))), 2);
    col[2] = _mm_packus_epi16(aL, aH);
    __m128i o3L = lo(4), o3H = hi(4), o2L = lo(3), o2H = hi(3);  // O(x + 3), O(x + 2) for x = 1
    for (int x = 2; x <= w - 4; x++) {
        __m128i o4L = lo(x + 4), o4H = hi(x + 4);
        o2L = o3L, o2H = o3H, o3L = _mm_unpacklo_epi8(col[x + 3], zero), o3H = _mm_unpackhi_epi8(col[x + 3], zero);
        __m128i kL = _mm_add_epi16(_mm_add_epi16(o2L, Times21(o3L)), _mm_add_epi16(_mm_slli_epi16(o4L, 2), Times17(bL)));
        __m128i kH = _mm_add_epi16(_mm_add_epi16(o2H, Times21(o3H)), _mm_add_epi16(_mm_slli_epi16(o4H, 2), Times17(bH)));
        __m128i vL = _mm_srli_epi16(_mm_add_epi16(Times21(aL), kL), 6);
        __m128i vH = _mm_srli_epi16(_mm_add_epi16(Times21(aH), kH), 6);
        bL = aL, bH = aH, aL = vL, aH = vH;
        col[x + 1] = _mm_packus_epi16(vL, vH);
    }
    __m128i n1L = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(bL, aL), _mm_add_epi16(lo(w - 1), lo(w))), 2);
    __m128i n1H = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(bH, aH), _mm_add_epi16(hi(w - 1), hi(w))), 2);
    __m128i n2L = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(aL, n1L), _mm_add_epi16(lo(w), lo(w + 1))), 2);
    __m128i n2H = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(aH, n1H), _mm_add_epi16(hi(w), hi(w + 1))), 2);
    col[w - 2] = _mm_packus_epi16(n1L, n1H);
    col[w - 1] = _mm_packus_epi16(n2L, n2H);
}

#if MIX_AVX2
// SmoothHColumns with the sixteen rows in one register of 16-bit lanes: one chain, half the
// instructions.
__attribute__((target("avx2"))) void SmoothHColumnsAvx2(__m128i *col, int w) {
    __m256i b = Widen16(col[1]);
    __m256i a = Quarter16(Widen16(col[0]), b, Widen16(col[3]), Widen16(col[4]));
    col[2] = Narrow16(a);
    __m256i o3 = Widen16(col[4]), o2;  // O(x + 3), O(x + 2) for x = 1
    for (int x = 2; x <= w - 4; x++) {
        __m256i o4 = Widen16(col[x + 4]);
        o2 = o3, o3 = Widen16(col[x + 3]);
        __m256i k = _mm256_add_epi16(_mm256_add_epi16(o2, Times21x16(o3)),
                                     _mm256_add_epi16(_mm256_slli_epi16(o4, 2), _mm256_add_epi16(_mm256_slli_epi16(b, 4), b)));
        __m256i v = _mm256_srli_epi16(_mm256_add_epi16(Times21x16(a), k), 6);
        b = a, a = v;
        col[x + 1] = Narrow16(v);
    }
    __m256i n1 = Quarter16(b, a, Widen16(col[w - 1]), Widen16(col[w]));
    __m256i n2 = Quarter16(a, n1, Widen16(col[w]), Widen16(col[w + 1]));
    col[w - 2] = Narrow16(n1);
    col[w - 1] = Narrow16(n2);
}
#endif

// Operation 11 on 16 rows (5 <= w <= SMOOTH_TILE_WIDTH): the rows go into a column-major
// buffer a tile at a time, take all k passes there and come back. Columns w and w + 1 are
// read, never written; columns past w + 1 are neither.
void SmoothH16(uint8_t *p, int s, int w, int k) {
    __m128i col[SMOOTH_TILE_WIDTH + 2];
    __m128i m[16];
    int x = 0;
    for (; x + 16 <= w + 2; x += 16) {
        for (int i = 0; i < 16; i++) m[i] = mix_Load(p + (ptrdiff_t)i * s + x);
        Transpose16(m);
        for (int i = 0; i < 16; i++) col[x + i] = m[i];
    }
    for (; x < w + 2; x++) {
        alignas(16) uint8_t c[16];
        for (int i = 0; i < 16; i++) c[i] = p[(ptrdiff_t)i * s + x];
        col[x] = _mm_load_si128((const __m128i *)c);
    }
#if MIX_AVX2
    if (mix_FormLimit() >= MIX_LEVEL_AVX2) {
        for (int pass = 0; pass < k; pass++) SmoothHColumnsAvx2(col, w);
    } else
#endif
    {
        for (int pass = 0; pass < k; pass++) SmoothHColumns(col, w);
    }
    x = 2;
    for (; x + 16 <= w; x += 16) {
        for (int i = 0; i < 16; i++) m[i] = col[x + i];
        Transpose16(m);
        for (int i = 0; i < 16; i++) mix_Store(p + (ptrdiff_t)i * s + x, m[i]);
    }
    for (; x < w; x++) {
        alignas(16) uint8_t c[16];
        _mm_store_si128((__m128i *)c, col[x]);
        for (int i = 0; i < 16; i++) p[(ptrdiff_t)i * s + x] = c[i];
    }
}
#endif

// Operation 11. Rows never read what another row writes (columns w and w + 1 are the next
// row's first two pixels, which this operation never changes), so four chains run side by side.
void SmoothH(uint8_t *p, int s, int w, int h, int k) {
    if (w < 5 || k <= 0) return;
    int y = 0;
#if MIX_SSE2
    if (w <= SMOOTH_TILE_WIDTH)
        for (; y + 16 <= h; y += 16) SmoothH16(p + (ptrdiff_t)y * s, s, w, k);
#endif
    for (; y + 4 <= h; y += 4) {
        uint8_t *rows[4] = {p + (ptrdiff_t)y * s, p + (ptrdiff_t)(y + 1) * s, p + (ptrdiff_t)(y + 2) * s,
                            p + (ptrdiff_t)(y + 3) * s};
        for (int pass = 0; pass < k; pass++) SmoothHPass<4>(rows, w);
    }
    for (; y < h; y++) {
        uint8_t *row = p + (ptrdiff_t)y * s;
        for (int pass = 0; pass < k; pass++) SmoothHPass<1>(&row, w);
    }
}

// One pass of operation 21 over rows y and y + 1 (r0 and r1, 8 <= w <= SMOOTH_PAIR_WIDTH),
// their chains side by side. Row y + 1's first step needs P(w, y) (its P(0) when packed),
// which row y writes only at its end, so row y + 1 starts from a guess, that pixel's old value.
// The guess is always mended: when row y is done, the true value is known. If it equals the
// guess, nothing differs. Otherwise row y + 1's chain is run again from its first step with
// the true value, and each new a(x) is compared with the one written; a(x + 1) depends only
// on a(x) and on terms that never involved the guess (the finished row y, row y + 2, the
// pass-start row), so from the first column where the two agree the rest is already right
// and the mending stops; if they never agree it runs to the row's end, last step included.
void Smooth4Pair(uint8_t *r0, int s, int w) {
    uint16_t K0[SMOOTH_PAIR_WIDTH], T1[SMOOTH_PAIR_WIDTH];
    const uint8_t *up = r0 - s;
    uint8_t *r1 = r0 + s;
    const uint8_t *r2 = r1 + s;
    // Row y's terms read row y + 1 as it stands; row y + 1's wait for row y but for T1.
    Smooth4Terms<true>(K0 + 1, r0, up, r1, 1, w - 3);
    Smooth4Terms<false>(T1 + 1, r1, nullptr, r2, 1, w - 3);
    const int o0w = r0[w], o0w1 = r0[w + 1];  // P(w + 1, y) is P(1, y + 1) when packed
    const int o12 = r1[2], o1w = r1[w], o1w1 = r1[w + 1], guess = r1[0];
    int a0 = (r0[0] + r0[2] + up[1] + r1[1]) >> 2;
    r0[1] = (uint8_t)a0;
    int a1 = (guess + o12 + a0 + r2[1]) >> 2;
    r1[1] = (uint8_t)a1;
    // Row y at transition x, row y + 1 at x - 1 (it reads row y's finished x and x + 1).
    for (int x = 1; x <= w - 3; x++) {
        int next = ((a0 << 4) + (a0 + K0[x])) >> 6;
        r0[x + 1] = (uint8_t)next;
        if (x >= 2) {
            int k1 = T1[x - 1] + 17 * a0 + 4 * next;
            a1 = ((a1 << 4) + (a1 + k1)) >> 6;
            r1[x] = (uint8_t)a1;
        }
        a0 = next;
    }
    int n1 = (a0 + o0w + up[w - 1] + r1[w - 1]) >> 2;
    int n2 = (n1 + o0w1 + up[w] + r1[w]) >> 2;
    r0[w - 1] = (uint8_t)n1;
    r0[w] = (uint8_t)n2;
    auto last = [&](int a) {
        a = ((a << 4) + (a + T1[w - 3] + 17 * r0[w - 2] + 4 * r0[w - 1])) >> 6;
        r1[w - 2] = (uint8_t)a;
        int m1 = (a + o1w + r0[w - 1] + r2[w - 1]) >> 2;
        int m2 = (m1 + o1w1 + r0[w] + r2[w]) >> 2;
        r1[w - 1] = (uint8_t)m1;
        r1[w] = (uint8_t)m2;
    };
    last(a1);
    if (r1[0] == guess) return;
    int a = (r1[0] + o12 + r0[1] + r2[1]) >> 2;
    if (a == r1[1]) return;
    r1[1] = (uint8_t)a;
    for (int x = 1; x <= w - 4; x++) {
        a = ((a << 4) + (a + T1[x] + 17 * r0[x + 1] + 4 * r0[x + 2])) >> 6;
        if (a == r1[x + 1]) return;
        r1[x + 1] = (uint8_t)a;
    }
    last(a);
}

#if MIX_AVX2
// Operation 21 over sixteen rows at once, as a wavefront: row y0 + i runs in 16-bit lane i,
// WAVE_SKEW = 3 columns behind the row above, so that at every step each lane finds the two
// finished pixels it needs from the row above in the lane beside it, made two and three steps
// before (one step before would put the lane shift on the chain of every step). With
// j = t - 3i the column step of lane i at step t, the lane makes P(j + 1) by
//   j = 0:            (G + O(2) + U(1) + D(1)) >> 2
//   1 <= j <= w - 3:  (17 a + 17 (U(j + 1) + D(j + 1)) + 4 (U(j + 2) + D(j + 2)) + O(j + 2) + 4 O(j + 3)) >> 6
//   j = w - 2, w - 1: (a + O(j + 2) + U(j + 1) + D(j + 1)) >> 2
// where a is the lane's last result, O its row at the pass start, U the finished row above, D
// the row below at the pass start, and G its first pixel: the row's own steps (see Smooth4),
// the middle ones folded. Lane 0 takes U from row y0 - 1 and lane 15 D from row y0 + 16. The
// rows at the pass start go into a skewed, transposed buffer (Z[t] lane i = O_i(t - 3i)) and
// the results come back from one (Out[t] lane i = P_i(t + 1 - 3i)).
//
// G of row y0 + i is P(w, y0 + i - 1) when rows are packed, which the row above writes at its
// last step, long after this lane began: the lane starts from a guess, the pixel's value at
// the pass start, and is mended afterwards as in the two-row form, row after row: where the
// true first pixel differs, or the row above was mended up to some column, the row is run
// again from its start, and a result equal to the one written, at or past the last column
// mended above, ends the mending (what follows depends only on that result and on pixels
// that did not change).
enum {
    WAVE_ROWS = 16,
    WAVE_SKEW = 3,
    WAVE_LAST_START = WAVE_SKEW * (WAVE_ROWS - 1),  // the step at which the last lane starts
    WAVE_MIN_WIDTH = 64,
    WAVE_MAX_WIDTH = 1024,  // widest row the stack buffers hold
    // Buffer columns: the most steps (read up to t + 5) rounded up to whole 16 x 16 tiles,
    // which also keeps each row of R 16-byte aligned.
    WAVE_SPAN = (WAVE_MAX_WIDTH + WAVE_LAST_START + 6 + 15) / 16 * 16,
};

// Runs row i of the block again from its start (see above), with Z the pass-start buffer;
// returns the last column it changed, 0 for none.
int WaveMend(uint8_t *p, int s, int w, int i, const uint8_t *Z, int guess, int mendedAbove) {
    uint8_t *r = p + (ptrdiff_t)i * s;
    const uint8_t *up = r - s, *below = r + s;
    if (r[0] == guess && mendedAbove == 0) return 0;
    auto O = [&](int c) { return (int)Z[WAVE_ROWS * (c + WAVE_SKEW * i) + i]; };
    auto D = [&](int c) {
        return i + 1 < WAVE_ROWS ? (int)Z[WAVE_ROWS * (c + WAVE_SKEW * (i + 1)) + i + 1] : (int)below[c];
    };
    int last = 0;
    auto put = [&](int c, int v) {  // false when the mending may stop
        if (v == r[c]) return c < mendedAbove;
        r[c] = (uint8_t)v;
        last = c;
        return true;
    };
    int a = (r[0] + O(2) + up[1] + D(1)) >> 2;
    if (!put(1, a)) return last;
    for (int x = 1; x <= w - 3; x++) {
        a = (17 * a + 17 * (up[x + 1] + D(x + 1)) + 4 * (up[x + 2] + D(x + 2)) + O(x + 2) + 4 * O(x + 3)) >> 6;
        if (!put(x + 1, a)) return last;
    }
    int n1 = (a + O(w) + up[w - 1] + D(w - 1)) >> 2;
    if (!put(w - 1, n1)) return last;
    put(w, (n1 + O(w + 1) + up[w] + D(w)) >> 2);
    return last;
}

// Lane i gets lane i - 1, lane 0 gets lane 7 of edge's low half.
MIX_AVX2_INLINE __m256i WaveLanesUp(__m256i x, __m256i edge) {
    return _mm256_alignr_epi8(x, _mm256_permute2x128_si256(x, edge, 0x02), 14);
}
// Lane i gets lane i + 1, lane 15 gets lane 0 of edge's low half.
MIX_AVX2_INLINE __m256i WaveLanesDown(__m256i x, __m256i edge) {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(x, edge, 0x21), x, 2);
}

struct WaveState {
    __m256i last1, last2, up1, dn1, o2, o3, z4;  // Out[t - 1], Out[t - 2], U(j + 1), D(j + 1), O(j + 2), O(j + 3), Z[t + 4]
};

MIX_AVX2_INLINE __m256i WaveZ(const uint8_t *Z, int t) {
    return _mm256_cvtepu8_epi16(_mm_load_si128((const __m128i *)(Z + WAVE_ROWS * t)));
}

// Step t; edges: some lane may be at its first or last two columns.
MIX_AVX2_INLINE void WaveStep(WaveState &q, const uint8_t *Z, uint8_t *Out, int t, bool edges, int upPixel,
                               int downPixel, __m256i endA, __m256i endB) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i z5 = WaveZ(Z, t + 5);
    __m256i up2 = WaveLanesUp(q.last2, _mm256_castsi128_si256(_mm_insert_epi16(_mm_setzero_si128(), upPixel, 7)));
    __m256i dn2 = WaveLanesDown(z5, _mm256_castsi128_si256(_mm_cvtsi32_si128(downPixel)));
    __m256i s1 = _mm256_add_epi16(q.up1, q.dn1), s2 = _mm256_add_epi16(up2, dn2);
    __m256i k = _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(s1, 4), s1),
                                 _mm256_add_epi16(_mm256_slli_epi16(_mm256_add_epi16(s2, q.o3), 2), q.o2));
    __m256i v = _mm256_srli_epi16(_mm256_add_epi16(_mm256_slli_epi16(q.last1, 4), _mm256_add_epi16(q.last1, k)), 6);
    if (edges) {
        const __m256i lanes = _mm256_setr_epi16(0, -3, -6, -9, -12, -15, -18, -21, -24, -27, -30, -33, -36, -39, -42, -45);
        __m256i j = _mm256_add_epi16(lanes, _mm256_set1_epi16((short)t));
        __m256i start = _mm256_cmpeq_epi16(j, zero);
        __m256i end = _mm256_or_si256(_mm256_cmpeq_epi16(j, endA), _mm256_cmpeq_epi16(j, endB));
        __m256i a = _mm256_blendv_epi8(q.last1, WaveZ(Z, t), start);
        __m256i e = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(a, q.o2), s1), 2);
        v = _mm256_blendv_epi8(v, e, _mm256_or_si256(start, end));
    }
    __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_store_si128((__m128i *)(Out + WAVE_ROWS * t), bytes);
    q.last2 = q.last1, q.last1 = v, q.up1 = up2, q.dn1 = dn2, q.o2 = q.o3, q.o3 = q.z4, q.z4 = z5;
}

// One pass of operation 21 over rows y0 .. y0 + 15 (p points at row y0; rows y0 - 1 and
// y0 + 16 exist; WAVE_MIN_WIDTH <= w <= WAVE_MAX_WIDTH).
__attribute__((target("avx2"))) void Smooth4Wave16(uint8_t *p, int s, int w) {
    // Steps t = 0 .. w - 1 + WAVE_LAST_START read Z up to t + 5.
    const int span = (w + WAVE_LAST_START + 6 + 15) / 16 * 16;
    static_assert(WAVE_SPAN % 16 == 0, "rows of R stay aligned");
    alignas(32) uint8_t Z[WAVE_ROWS * WAVE_SPAN];
    alignas(32) uint8_t Out[WAVE_ROWS * WAVE_SPAN];
    alignas(32) uint8_t R[WAVE_ROWS][WAVE_SPAN];
    // Z[t] lane i = P(t - 3i, y0 + i): each 16 x 16 tile reads row i from column tb - 3i (for
    // t < 3i that is the end of the row before, never used).
    __m128i m[16];
    for (int tb = 0; tb < span; tb += 16) {
        for (int i = 0; i < WAVE_ROWS; i++) m[i] = mix_Load(p + (ptrdiff_t)i * s + tb - WAVE_SKEW * i);
        Transpose16(m);
        for (int c = 0; c < 16; c++) _mm_store_si128((__m128i *)(Z + WAVE_ROWS * (tb + c)), m[c]);
    }
    const uint8_t *above = p - s, *below = p + (ptrdiff_t)WAVE_ROWS * s;
    WaveState q;
    q.last1 = q.last2 = _mm256_setzero_si256();
    q.o2 = WaveZ(Z, 2), q.o3 = WaveZ(Z, 3), q.z4 = WaveZ(Z, 4);
    q.up1 = _mm256_castsi128_si256(_mm_cvtsi32_si128(above[1]));
    q.up1 = _mm256_inserti128_si256(q.up1, _mm_setzero_si128(), 1);
    q.dn1 = WaveLanesDown(q.z4, _mm256_castsi128_si256(_mm_cvtsi32_si128(below[0])));
    const __m256i endA = _mm256_set1_epi16((short)(w - 2)), endB = _mm256_set1_epi16((short)(w - 1));
    // Lane 15 starts at step WAVE_LAST_START and lane 0 ends its middle steps at w - 3:
    // between, no lane is at an edge, and the columns read beside the block are in range.
    const int down = WAVE_LAST_START - 2;  // lane 15 reads D(j + 2), j = t - WAVE_LAST_START
    auto clamp = [w](int c) { return c < 0 ? 0 : c > w + 1 ? w + 1 : c; };
    int t = 0;
    for (; t <= WAVE_LAST_START; t++) WaveStep(q, Z, Out, t, true, above[clamp(t + 2)], below[clamp(t - down)], endA, endB);
    for (; t <= w - 3; t++) WaveStep(q, Z, Out, t, false, above[t + 2], below[t - down], endA, endB);
    for (; t <= w - 1 + WAVE_LAST_START; t++)
        WaveStep(q, Z, Out, t, true, above[clamp(t + 2)], below[clamp(t - down)], endA, endB);
    memset(Out + WAVE_ROWS * t, 0, (size_t)WAVE_ROWS * (span - t));
    for (int tb = 0; tb < span; tb += 16) {
        for (int k = 0; k < 16; k++) m[k] = _mm_load_si128((const __m128i *)(Out + WAVE_ROWS * (tb + k)));
        Transpose16(m);
        for (int i = 0; i < WAVE_ROWS; i++) _mm_store_si128((__m128i *)&R[i][tb], m[i]);
    }
    int guess[WAVE_ROWS];
    for (int i = 0; i < WAVE_ROWS; i++) {
        guess[i] = Z[WAVE_ROWS * (WAVE_SKEW * i) + i];
        memcpy(p + (ptrdiff_t)i * s + 1, &R[i][WAVE_SKEW * i], (size_t)w);
    }
    int mended = 0;
    for (int i = 1; i < WAVE_ROWS; i++) mended = WaveMend(p, s, w, i, Z, guess[i], mended);
}
#endif

// Operation 21. Row by row: each row reads the finished row above, and its last step writes
// P(w, y), the next row's first pixel, which that row's first step reads.
void Smooth4(uint8_t *p, int s, int w, int h, int k) {
    if (w < 3 || k <= 0) return;
    uint16_t K[SMOOTH_CHUNK];
    int y = 1;
#if MIX_AVX2
    if (k == 1 && w >= WAVE_MIN_WIDTH && w <= WAVE_MAX_WIDTH && mix_FormLimit() >= MIX_LEVEL_AVX2)
        for (; y + WAVE_ROWS - 1 <= h - 2; y += WAVE_ROWS) Smooth4Wave16(p + (ptrdiff_t)y * s, s, w);
#endif
    if (k == 1 && w >= 8 && w <= SMOOTH_PAIR_WIDTH)
        for (; y + 1 <= h - 2; y += 2) Smooth4Pair(p + (ptrdiff_t)y * s, s, w);
    for (; y <= h - 2; y++) {
        uint8_t *r = p + (ptrdiff_t)y * s;
        const uint8_t *up = r - s, *dn = r + s;
        for (int pass = 0; pass < k; pass++) {
            int a = (r[0] + r[2] + up[1] + dn[1]) >> 2;
            r[1] = (uint8_t)a;
            // Transitions x -> x + 1 for x = 1 .. w - 3; K for x reads up to O(x + 3).
            for (int x0 = 1; x0 <= w - 3; x0 += SMOOTH_CHUNK) {
                int n = w - 2 - x0 < SMOOTH_CHUNK ? w - 2 - x0 : SMOOTH_CHUNK;
                Smooth4Terms<true>(K, r, up, dn, x0, n);
                for (int j = 0; j < n; j++) {
                    // a + K beside a << 4: three dependent instructions a pixel, not four.
                    a = ((a << 4) + (a + K[j])) >> 6;
                    r[x0 + j + 1] = (uint8_t)a;
                }
            }
            int n1 = (a + r[w] + up[w - 1] + dn[w - 1]) >> 2;
            int n2 = (n1 + r[w + 1] + up[w] + dn[w]) >> 2;
            r[w - 1] = (uint8_t)n1;
            r[w] = (uint8_t)n2;
        }
    }
}

}  // namespace

void mix_SmoothV(uint8_t *p, int s, int w, int h, int k) { SmoothV(p, s, w, h, k); }
void mix_SmoothH(uint8_t *p, int s, int w, int h, int k) { SmoothH(p, s, w, h, k); }
void mix_Smooth4(uint8_t *p, int s, int w, int h, int k) { Smooth4(p, s, w, h, k); }
