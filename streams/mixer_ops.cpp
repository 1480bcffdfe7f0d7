// The Mixer's pixel operations. The single-pass operations run 16 pixels at a time in SSE2,
// splitting each register into its even and odd bytes as 16-bit lanes so that no unpacking is
// needed. The smoothing passes keep the results of their in-place order, which is part of
// their output: operation 10 runs columns side by side, 11 and 21 fold each step into a
// recurrence per pixel (below).
#include "streams/mixer_ops.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define MIX_SSE2 1
#else
#define MIX_SSE2 0
#endif

namespace {

enum {
    MOSAIC_SPAN = 2048,  // columns summed at once by the mosaic (a stack buffer)
    BUMP_FAST_K = 1 << 22,  // below this the displaced coordinates fit in 32 bits
    BUMP_LANE_LIMIT = 16384,  // sizes whose coordinates fit 16-bit lanes
};

// (t * k) >> 8 of the 32-bit signed product; the product wraps as a 32-bit int would.
inline int32_t ScaledShift(int32_t t, int32_t k) {
    return (int32_t)((uint32_t)t * (uint32_t)k) >> 8;
}

typedef void (*RowOp)(uint8_t *in, const uint8_t *tex, size_t n, int k);

#if MIX_SSE2
inline __m128i Load(const uint8_t *p) { return _mm_loadu_si128((const __m128i *)p); }
inline void Store(uint8_t *p, __m128i v) { _mm_storeu_si128((__m128i *)p, v); }

// (t * k) >> 8 in 16-bit lanes, exact while k fits in 16 bits and t is 0..255.
inline __m128i ScaledShift16(__m128i t, __m128i k) {
    return _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(t, k), 8),
                        _mm_srli_epi16(_mm_mullo_epi16(t, k), 8));
}
#endif

void RowCopy(uint8_t *in, const uint8_t *tex, size_t n, int) { memmove(in, tex, n); }

void RowClear(uint8_t *in, const uint8_t *, size_t n, int) { memset(in, 0, n); }

void RowInvert(uint8_t *in, const uint8_t *, size_t n, int) {
    for (size_t i = 0; i < n; i++) in[i] = (uint8_t)~in[i];
}

void RowAdd(uint8_t *in, const uint8_t *tex, size_t n, int k) {
    size_t i = 0;
#if MIX_SSE2
    if (k >= -32768 && k <= 32767) {
        const __m128i kv = _mm_set1_epi16((short)k);
        const __m128i low = _mm_set1_epi16(0x00FF);
        for (; i + 16 <= n; i += 16) {
            __m128i iv = Load(in + i), tv = Load(tex + i);
            __m128i even = _mm_adds_epi16(_mm_and_si128(iv, low),
                                          ScaledShift16(_mm_and_si128(tv, low), kv));
            __m128i odd = _mm_adds_epi16(_mm_srli_epi16(iv, 8),
                                         ScaledShift16(_mm_srli_epi16(tv, 8), kv));
            // Above 255 clamps; a negative sum keeps its low byte (modulo 256).
            even = _mm_and_si128(_mm_min_epi16(even, low), low);
            odd = _mm_slli_epi16(_mm_min_epi16(odd, low), 8);
            Store(in + i, _mm_or_si128(even, odd));
        }
    }
#endif
    for (; i < n; i++) {
        int32_t s = in[i] + ScaledShift(tex[i], k);
        in[i] = s > 255 ? 255 : (uint8_t)s;
    }
}

void RowSubtract(uint8_t *in, const uint8_t *tex, size_t n, int k) {
    size_t i = 0;
#if MIX_SSE2
    // In this range I - ((T * k) >> 8) stays inside 16 bits, so its low byte is exact.
    if (k >= -32512 && k <= 32767) {
        const __m128i kv = _mm_set1_epi16((short)k);
        const __m128i low = _mm_set1_epi16(0x00FF);
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            __m128i iv = Load(in + i), tv = Load(tex + i);
            __m128i even = _mm_sub_epi16(_mm_and_si128(iv, low),
                                         ScaledShift16(_mm_and_si128(tv, low), kv));
            __m128i odd = _mm_sub_epi16(_mm_srli_epi16(iv, 8),
                                        ScaledShift16(_mm_srli_epi16(tv, 8), kv));
            even = _mm_and_si128(_mm_max_epi16(even, zero), low);
            odd = _mm_slli_epi16(_mm_max_epi16(odd, zero), 8);
            Store(in + i, _mm_or_si128(even, odd));
        }
    }
#endif
    for (; i < n; i++) {
        int32_t s = in[i] - ScaledShift(tex[i], k);
        in[i] = s < 0 ? 0 : (uint8_t)s;
    }
}

#if MIX_SSE2
// T + (((I - T) * k) >> 8) modulo 256: only bits 8..15 of the product matter, and those
// the low 16 bits of a 16-bit multiply give for any k.
inline __m128i Blend16(__m128i iv, __m128i tv, __m128i kv) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i high = _mm_set1_epi16((short)0xFF00);
    __m128i te = _mm_and_si128(tv, low), to = _mm_srli_epi16(tv, 8);
    __m128i pe = _mm_mullo_epi16(_mm_sub_epi16(_mm_and_si128(iv, low), te), kv);
    __m128i po = _mm_mullo_epi16(_mm_sub_epi16(_mm_srli_epi16(iv, 8), to), kv);
    __m128i even = _mm_and_si128(_mm_add_epi16(te, _mm_srli_epi16(pe, 8)), low);
    __m128i odd = _mm_and_si128(_mm_add_epi16(_mm_and_si128(tv, high), po), high);
    return _mm_or_si128(even, odd);
}
#endif

void RowBlend(uint8_t *in, const uint8_t *tex, size_t n, int k) {
    size_t i = 0;
#if MIX_SSE2
    const __m128i kv = _mm_set1_epi16((short)(uint16_t)(uint32_t)k);
    for (; i + 16 <= n; i += 16) Store(in + i, Blend16(Load(in + i), Load(tex + i), kv));
#endif
    for (; i < n; i++) in[i] = (uint8_t)(tex[i] + ScaledShift(in[i] - tex[i], k));
}

void RowBlendMasked(uint8_t *in, const uint8_t *tex, size_t n, int k) {
    size_t i = 0;
#if MIX_SSE2
    const __m128i kv = _mm_set1_epi16((short)(uint16_t)(uint32_t)k);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i iv = Load(in + i), tv = Load(tex + i);
        __m128i keep = _mm_cmpeq_epi8(tv, zero);
        Store(in + i, _mm_or_si128(_mm_and_si128(keep, iv),
                                   _mm_andnot_si128(keep, Blend16(iv, tv, kv))));
    }
#endif
    for (; i < n; i++)
        if (tex[i]) in[i] = (uint8_t)(tex[i] + ScaledShift(in[i] - tex[i], k));
}

void RowOver(uint8_t *in, const uint8_t *tex, size_t n, int) {
    size_t i = 0;
#if MIX_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i iv = Load(in + i), tv = Load(tex + i);
        __m128i keep = _mm_cmpeq_epi8(tv, zero);
        Store(in + i, _mm_or_si128(_mm_and_si128(keep, iv), _mm_andnot_si128(keep, tv)));
    }
#endif
    for (; i < n; i++)
        if (tex[i]) in[i] = tex[i];
}

void RowMultiply(uint8_t *in, const uint8_t *tex, size_t n, int) {
    size_t i = 0;
#if MIX_SSE2
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i high = _mm_set1_epi16((short)0xFF00);
    for (; i + 16 <= n; i += 16) {
        __m128i iv = Load(in + i), tv = Load(tex + i);
        __m128i even = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(iv, low), _mm_and_si128(tv, low)), 8);
        __m128i odd = _mm_and_si128(_mm_mullo_epi16(_mm_srli_epi16(iv, 8), _mm_srli_epi16(tv, 8)), high);
        Store(in + i, _mm_or_si128(even, odd));
    }
#endif
    for (; i < n; i++) in[i] = (uint8_t)((in[i] * tex[i]) >> 8);
}

// Runs a row operation over the rectangle, as one run when both planes are contiguous.
void ForRows(RowOp op, MixPlane in, MixPlane tex, int w, int h, int k) {
    if (in.stride == w && tex.stride == w) {
        op(in.pixels, tex.pixels, (size_t)w * h, k);
        return;
    }
    for (int y = 0; y < h; y++)
        op(in.pixels + (size_t)y * in.stride, tex.pixels + (size_t)y * tex.stride, (size_t)w, k);
}

// ---- Smoothing. P(c, y) = p[c + y * stride]; c may be w or w + 1 (the next row's first
// pixels when stride == w).

// Operation 10 as stated: start column by start column, k passes each, three columns a step.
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
// ColumnPass for 16 neighbouring columns at once.
void ColumnPass16(uint8_t *p, int s, int y0, int y1) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = Load(p + (y0 - 2) * s), b = Load(p + (y0 - 1) * s), c = Load(p + (y0 + 1) * s);
    __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
    __m128i bLo = _mm_unpacklo_epi8(b, zero), bHi = _mm_unpackhi_epi8(b, zero);
    __m128i cLo = _mm_unpacklo_epi8(c, zero), cHi = _mm_unpackhi_epi8(c, zero);
    for (int y = y0; y <= y1; y++) {
        __m128i d = Load(p + (y + 2) * s);
        __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
        __m128i vLo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(aLo, bLo), _mm_add_epi16(cLo, dLo)), 2);
        __m128i vHi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(aHi, bHi), _mm_add_epi16(cHi, dHi)), 2);
        Store(p + y * s, _mm_packus_epi16(vLo, vHi));
        aLo = bLo, aHi = bHi;
        bLo = vLo, bHi = vHi;
        cLo = dLo, cHi = dHi;
    }
}
#endif

// Operation 10 on a contiguous block. Columns never read each other, so the order between
// columns is free: column c (2 <= c < w) gets the k passes of start columns c - 2, c - 1 and c
// in a row. Columns w and w + 1 of the stated loop are the next row's columns 0 and 1, so
// image columns 0 and 1 also get passes shifted one row down (reading row h in the slack).
void SmoothV(uint8_t *p, int s, int w, int h, int k) {
    if (k <= 0 || h < 5) return;
    if (s != w || w < 3) {
        SmoothVPlain(p, s, w, h, k);
        return;
    }
    long long passes = 3LL * k;
    int c = 2;
#if MIX_SSE2
    for (; c + 16 <= w; c += 16)
        for (long long i = 0; i < passes; i++) ColumnPass16(p + c, s, 2, h - 3);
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
// The last step writes its n1 and n2 as stated.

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

// Operation 11 on 16 rows (5 <= w <= SMOOTH_TILE_WIDTH): the rows go into a column-major
// buffer a tile at a time, take all k passes there and come back. Columns w and w + 1 are
// read, never written; columns past w + 1 are neither.
void SmoothH16(uint8_t *p, int s, int w, int k) {
    __m128i col[SMOOTH_TILE_WIDTH + 2];
    __m128i m[16];
    int x = 0;
    for (; x + 16 <= w + 2; x += 16) {
        for (int i = 0; i < 16; i++) m[i] = Load(p + (ptrdiff_t)i * s + x);
        Transpose16(m);
        for (int i = 0; i < 16; i++) col[x + i] = m[i];
    }
    for (; x < w + 2; x++) {
        alignas(16) uint8_t c[16];
        for (int i = 0; i < 16; i++) c[i] = p[(ptrdiff_t)i * s + x];
        col[x] = _mm_load_si128((const __m128i *)c);
    }
    for (int pass = 0; pass < k; pass++) SmoothHColumns(col, w);
    x = 2;
    for (; x + 16 <= w; x += 16) {
        for (int i = 0; i < 16; i++) m[i] = col[x + i];
        Transpose16(m);
        for (int i = 0; i < 16; i++) Store(p + (ptrdiff_t)i * s + x, m[i]);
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
// their chains side by side. Row y + 1's first step needs P(w, y), which row y writes last,
// so its chain starts from a guess (the pixel's old value) and is mended afterwards: from the
// first column where the mended chain meets the guessed one, everything after is the same,
// since the chain depends on nothing else that differs.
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

// Operation 21. Row by row: each row reads the finished row above, and its last step writes
// P(w, y), the next row's first pixel, which that row's first step reads.
void Smooth4(uint8_t *p, int s, int w, int h, int k) {
    if (w < 3 || k <= 0) return;
    uint16_t K[SMOOTH_CHUNK];
    int y = 1;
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

// ---- Bump and mosaic.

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
    __m128i b = Load(bumpRow + x);
    __m128i eq = _mm_and_si128(_mm_cmpeq_epi8(b, Load(bumpRow + x - 1)),
                               _mm_cmpeq_epi8(b, Load(bumpUp + x)));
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
    __m128i b = Load(bumpRow + x), bl = Load(bumpRow + x - 1), bu = Load(bumpUp + x);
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
        tv = Load(base + _mm_cvtsi128_si32(first));
    } else {
        alignas(16) uint8_t t[16];
        for (int i = 0; i < 4; i++) Store((uint8_t *)(offset + 4 * i), offsets[i]);
        for (int i = 0; i < 16; i++) t[i] = base[i + offset[i]];
        tv = _mm_and_si128(Load(t), okBytes);
    }
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i high = _mm_set1_epi16((short)0xFF00);
    __m128i iv = Load(row + x);
    __m128i even = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(iv, low), _mm_and_si128(tv, low)), 8);
    __m128i odd = _mm_and_si128(_mm_mullo_epi16(_mm_srli_epi16(iv, 8), _mm_srli_epi16(tv, 8)), high);
    Store(row + x, _mm_or_si128(even, odd));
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
                    RowMultiply(row + x, texRow + x, 16, 0);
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
        Store(line + bx, _mm_set1_epi8((char)sum));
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
            __m128i v = Load(sums + bx);
            __m128i pair = _mm_and_si128(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), low);
            Store(line + bx, _mm_or_si128(pair, _mm_slli_epi16(pair, 8)));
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
            Store(line + bx, _mm_set1_epi8((char)sum));
            continue;
        }
#endif
        memset(line + bx, sum, (size_t)bw);
    }
}

void Mosaic(MixPlane in, MixPlane tex, int w, int h, int k) {
    int s = k > 1 ? k : 1;
    if (s == 1) {
        ForRows(RowCopy, in, tex, w, h, 0);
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
                    for (; i + 16 <= cw; i += 16) Store(sums + i, _mm_add_epi8(Load(sums + i), Load(t + i)));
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

int mix_Uses(int op) {
    switch (op) {
    case MIX_IN: return MIX_USES_IN;
    case MIX_TEX: return MIX_USES_TEX;
    case MIX_COPY: case MIX_OVER: case MIX_MULTIPLY: return MIX_USES_IN | MIX_USES_TEX;
    case MIX_ADD: case MIX_BLEND: case MIX_ADD_MASKED: case MIX_BLEND_MASKED: case MIX_MOSAIC:
    case MIX_SUBTRACT:
        return MIX_USES_IN | MIX_USES_TEX | MIX_USES_INT;
    case MIX_CLEAR: case MIX_INVERT: return MIX_USES_IN;
    case MIX_SMOOTH_V: case MIX_SMOOTH_H: case MIX_SMOOTH_4: return MIX_USES_IN | MIX_USES_INT;
    case MIX_BUMP: return MIX_USES_IN | MIX_USES_TEX | MIX_USES_BUMP | MIX_USES_INT;
    default: return -1;
    }
}

int mix_Apply(int op, MixPlane in, MixPlane tex, MixPlane bump, int w, int h, int k) {
    if (mix_Uses(op) < 0) return 0;
    if (w <= 0 || h <= 0) return 1;
    switch (op) {
    case MIX_COPY: ForRows(RowCopy, in, tex, w, h, k); break;
    // Where T is 0 the added term is 0, so the masked form is the same operation.
    case MIX_ADD: case MIX_ADD_MASKED: ForRows(RowAdd, in, tex, w, h, k); break;
    case MIX_BLEND: ForRows(RowBlend, in, tex, w, h, k); break;
    case MIX_OVER: ForRows(RowOver, in, tex, w, h, k); break;
    case MIX_MULTIPLY: ForRows(RowMultiply, in, tex, w, h, k); break;
    case MIX_CLEAR: ForRows(RowClear, in, in, w, h, k); break;
    case MIX_BLEND_MASKED: ForRows(RowBlendMasked, in, tex, w, h, k); break;
    case MIX_SMOOTH_V: SmoothV(in.pixels, in.stride, w, h, k); break;
    case MIX_SMOOTH_H: SmoothH(in.pixels, in.stride, w, h, k); break;
    case MIX_INVERT: ForRows(RowInvert, in, in, w, h, k); break;
    case MIX_BUMP: Bump(in, tex, bump, w, h, k); break;
    case MIX_MOSAIC: Mosaic(in, tex, w, h, k); break;
    case MIX_SUBTRACT: ForRows(RowSubtract, in, tex, w, h, k); break;
    case MIX_SMOOTH_4: Smooth4(in.pixels, in.stride, w, h, k); break;
    default: break;
    }
    return 1;
}
