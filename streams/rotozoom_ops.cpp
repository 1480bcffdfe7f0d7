// Rotozoom rows: one walker per kind of edge, each with a plain step per pixel and, in SSE2
// builds (and the browser's, through its SSE2 over WebAssembly SIMD), sixteen pixels at once.
#include "streams/rotozoom_ops.h"

#include <cmath>
#include <cstring>

#include "base/number.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "streams/byte_reads.h"
#define ROZ_SSE2 1
#else
#define ROZ_SSE2 0
#endif

namespace {

const int64_t FIX_ONE = 1 << 16;
const double TWO_PI = 6.283185307179586;
// Sides up to this keep a position and one step (each below side * 2^16) inside 31 bits, and a
// pixel number inside a 16-bit lane. Larger pictures take the 64-bit walker.
const int LANE_LIMIT = 16384;
// The 64-bit walker holds a clamped position here once it has left the picture: farther out it
// would read the same edge pixel, and the sum could overflow.
const int64_t WIDE_LIMIT = (int64_t)1 << 62;

// x pixels in 16.16 fixed point, to the nearest step, through the one safe conversion (NaN
// gives 0, the whole part saturates at the int range).
int64_t Fixed(double x) {
    double whole = std::floor(x);
    return (int64_t)num_Trunc(whole) * FIX_ONE + num_Trunc((x - whole) * (double)FIX_ONE + 0.5);
}

int64_t FloorMod(int64_t a, int64_t m) {
    int64_t r = a % m;
    return r < 0 ? r + m : r;
}

bool IsPowerOfTwo(int n) { return (n & (n - 1)) == 0; }

// Whether a + k * d stays inside 32 bits for every k from 0 to n: it is linear in k, so both
// ends tell.
bool StaysInt32(int64_t a, int64_t d, int n) {
    if (a < INT32_MIN || a > INT32_MAX || d < INT32_MIN || d > INT32_MAX) return false;
    int64_t end = a + n * d;
    return end >= INT32_MIN && end <= INT32_MAX;
}

// A row: the first pixel's position and the step to the next, in 16.16.
struct Row {
    int64_t u, v, du, dv;
};

// Power-of-two sides, tiled: 2^32 is a whole number of periods in 16.16, so unsigned sums that
// wrap keep the right place, and masks find it in the picture.
struct Pow2Walk {
    uint32_t u, v, du, dv, wm, hm;
    int sw;
    Pow2Walk(const Row &r, int sw, int sh)
        : u((uint32_t)r.u), v((uint32_t)r.v), du((uint32_t)r.du), dv((uint32_t)r.dv), wm(sw - 1), hm(sh - 1), sw(sw) {}
    size_t Offset() const { return (size_t)((v >> 16) & hm) * sw + ((u >> 16) & wm); }
    void Step() { u += du, v += dv; }
};

// Other sides, tiled: positions and steps taken modulo the period once, so that one
// subtraction after each step keeps a position inside it.
struct TileWalk {
    int32_t u, v, du, dv, pu, pv;
    int sw;
    TileWalk(const Row &r, int sw, int sh)
        : u((int32_t)FloorMod(r.u, sw * FIX_ONE)), v((int32_t)FloorMod(r.v, sh * FIX_ONE)),
          du((int32_t)FloorMod(r.du, sw * FIX_ONE)), dv((int32_t)FloorMod(r.dv, sh * FIX_ONE)),
          pu((int32_t)(sw * FIX_ONE)), pv((int32_t)(sh * FIX_ONE)), sw(sw) {}
    size_t Offset() const { return (size_t)(v >> 16) * sw + (u >> 16); }
    void Step() {
        u += du, v += dv;
        if (u >= pu) u -= pu;
        if (v >= pv) v -= pv;
    }
};

// Clamped, for a row whose positions stay inside 32 bits from its first pixel to one past its
// last: each position is held inside the picture before it is read.
struct ClampWalk {
    int32_t u, v, du, dv, maxU, maxV;
    int sw;
    ClampWalk(const Row &r, int sw, int sh)
        : u((int32_t)r.u), v((int32_t)r.v), du((int32_t)r.du), dv((int32_t)r.dv),
          maxU((int32_t)(sw * FIX_ONE - 1)), maxV((int32_t)(sh * FIX_ONE - 1)), sw(sw) {}
    static int32_t Held(int32_t a, int32_t most) { return a < 0 ? 0 : a > most ? most : a; }
    size_t Offset() const { return (size_t)(Held(v, maxV) >> 16) * sw + (Held(u, maxU) >> 16); }
    void Step() { u += du, v += dv; }
};

// Any size and any row, in 64 bits: pictures past LANE_LIMIT, and clamped rows that leave 32
// bits. Tiled positions are kept inside their period; clamped ones stop at WIDE_LIMIT.
struct WideWalk {
    int64_t u, v, du, dv, pu, pv;
    int sw;
    bool tiled;
    WideWalk(const Row &r, int sw, int sh, bool tiled)
        : u(r.u), v(r.v), du(r.du), dv(r.dv), pu(sw * FIX_ONE), pv(sh * FIX_ONE), sw(sw), tiled(tiled) {
        if (tiled) u = FloorMod(u, pu), v = FloorMod(v, pv), du = FloorMod(du, pu), dv = FloorMod(dv, pv);
    }
    static int64_t Held(int64_t a, int64_t most) { return a < 0 ? 0 : a > most ? most : a; }
    static int64_t Add(int64_t a, int64_t d) {
        if (d > 0 && a > WIDE_LIMIT - d) return WIDE_LIMIT;
        if (d < 0 && a < -WIDE_LIMIT - d) return -WIDE_LIMIT;
        return a + d;
    }
    size_t Offset() const {
        return (size_t)(Held(v, pv - 1) >> 16) * sw + (size_t)(Held(u, pu - 1) >> 16);
    }
    void Step() {
        if (tiled) {
            u += du, v += dv;
            if (u >= pu) u -= pu;
            if (v >= pv) v -= pv;
        } else {
            u = Add(u, du), v = Add(v, dv);
        }
    }
};

template <class Walk>
void PlainRow(const uint8_t *source, uint8_t *out, int x, int n, Walk &walk) {
    for (; x < n; x++) {
        out[x] = source[walk.Offset()];
        walk.Step();
    }
}

#if ROZ_SSE2
// A walker's positions in four 32-bit lanes, sixteen pixels at a time: vector k (0 to 3) holds
// pixels x + 4k .. x + 4k + 3, worked out from x's lanes by a step of 4k pixels, so that no
// vector waits for the one before; Sixteen moves x on by sixteen. Columns and rows come out as
// whole pixel numbers.
inline __m128i FourFrom(int32_t first, uint32_t step) {
    uint32_t a = (uint32_t)first;
    return _mm_setr_epi32((int32_t)a, (int32_t)(a + step), (int32_t)(a + 2 * step), (int32_t)(a + 3 * step));
}

// Lanes for power-of-two sides and clamped rows: plain sums, wrapping in 32 bits.
struct SumLanes {
    __m128i u, v, du[5], dv[5];  // du[k]: 4k pixels on
    SumLanes(int32_t u0, int32_t v0, int32_t du0, int32_t dv0) : u(FourFrom(u0, du0)), v(FourFrom(v0, dv0)) {
        for (int k = 1; k <= 4; k++) {
            du[k] = _mm_set1_epi32((int32_t)((uint32_t)du0 * 4 * k));
            dv[k] = _mm_set1_epi32((int32_t)((uint32_t)dv0 * 4 * k));
        }
    }
    __m128i U(int k) const { return k ? _mm_add_epi32(u, du[k]) : u; }
    __m128i V(int k) const { return k ? _mm_add_epi32(v, dv[k]) : v; }
    void Sixteen() { u = _mm_add_epi32(u, du[4]), v = _mm_add_epi32(v, dv[4]); }
};

struct Pow2Lanes {
    SumLanes at;
    __m128i wm, hm;
    explicit Pow2Lanes(const Pow2Walk &w)
        : at((int32_t)w.u, (int32_t)w.v, (int32_t)w.du, (int32_t)w.dv), wm(_mm_set1_epi32((int32_t)w.wm)),
          hm(_mm_set1_epi32((int32_t)w.hm)) {}
    __m128i Col(int k) const { return _mm_and_si128(_mm_srli_epi32(at.U(k), 16), wm); }
    __m128i Row(int k) const { return _mm_and_si128(_mm_srli_epi32(at.V(k), 16), hm); }
    void Sixteen() { at.Sixteen(); }
    static __m128i Fit(__m128i a, __m128i) { return a; }
    void Leave(Pow2Walk *w) const {
        w->u = (uint32_t)_mm_cvtsi128_si32(at.u), w->v = (uint32_t)_mm_cvtsi128_si32(at.v);
    }
};

struct ClampLanes {
    SumLanes at;
    explicit ClampLanes(const ClampWalk &w) : at(w.u, w.v, w.du, w.dv) {}
    __m128i Col(int k) const { return _mm_srai_epi32(at.U(k), 16); }
    __m128i Row(int k) const { return _mm_srai_epi32(at.V(k), 16); }
    void Sixteen() { at.Sixteen(); }
    // Whole pixel numbers, saturated to 16 bits, held between 0 and the last.
    static __m128i Fit(__m128i a, __m128i last) { return _mm_min_epi16(_mm_max_epi16(a, _mm_setzero_si128()), last); }
    void Leave(ClampWalk *w) const { w->u = _mm_cvtsi128_si32(at.u), w->v = _mm_cvtsi128_si32(at.v); }
};

// Subtracts period where a lane has reached it.
inline __m128i Wrap(__m128i a, __m128i period, __m128i lastInside) {
    return _mm_sub_epi32(a, _mm_and_si128(_mm_cmpgt_epi32(a, lastInside), period));
}

// Tiled, other sides: the lanes and the steps are kept inside the period, so each sum needs one
// wrap.
struct TileLanes {
    __m128i u, v, du[5], dv[5], pu, pv, lastU, lastV;  // du[k]: 4k pixels on, modulo the period
    explicit TileLanes(const TileWalk &w)
        : pu(_mm_set1_epi32(w.pu)), pv(_mm_set1_epi32(w.pv)), lastU(_mm_set1_epi32(w.pu - 1)),
          lastV(_mm_set1_epi32(w.pv - 1)) {
        TileWalk at = w;
        alignas(16) int32_t us[4], vs[4];
        for (int i = 0; i < 4; i++, at.Step()) us[i] = at.u, vs[i] = at.v;
        u = _mm_load_si128((const __m128i *)us);
        v = _mm_load_si128((const __m128i *)vs);
        for (int k = 1; k <= 4; k++) {
            du[k] = _mm_set1_epi32((int32_t)FloorMod(4 * k * (int64_t)w.du, w.pu));
            dv[k] = _mm_set1_epi32((int32_t)FloorMod(4 * k * (int64_t)w.dv, w.pv));
        }
    }
    __m128i Col(int k) const { return _mm_srli_epi32(k ? Wrap(_mm_add_epi32(u, du[k]), pu, lastU) : u, 16); }
    __m128i Row(int k) const { return _mm_srli_epi32(k ? Wrap(_mm_add_epi32(v, dv[k]), pv, lastV) : v, 16); }
    void Sixteen() { u = Wrap(_mm_add_epi32(u, du[4]), pu, lastU), v = Wrap(_mm_add_epi32(v, dv[4]), pv, lastV); }
    static __m128i Fit(__m128i a, __m128i) { return a; }
    void Leave(TileWalk *w) const { w->u = _mm_cvtsi128_si32(u), w->v = _mm_cvtsi128_si32(v); }
};

// Sixteen pixels at a time while a whole sixteen is left; returns where it stopped, with walk
// moved there. The columns and rows are packed to 16 bits in pairs, so one multiply-add makes
// each offset column + row * sw (both sides at most LANE_LIMIT).
template <class Walk, class Fours>
int LaneRow(const uint8_t *source, int sw, int sh, uint8_t *out, int n, Walk &walk) {
    if (n < 16) return 0;
    Fours lanes(walk);
    const __m128i rowMul = _mm_set1_epi32(sw << 16 | 1);
    const __m128i lastCol = _mm_set1_epi16((short)(sw - 1)), lastRow = _mm_set1_epi16((short)(sh - 1));
    alignas(16) int32_t offset[16];
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        for (int half = 0; half < 2; half++) {
            int k = 2 * half;
            __m128i cols = Fours::Fit(_mm_packs_epi32(lanes.Col(k), lanes.Col(k + 1)), lastCol);
            __m128i rows = Fours::Fit(_mm_packs_epi32(lanes.Row(k), lanes.Row(k + 1)), lastRow);
            _mm_store_si128((__m128i *)(offset + 8 * half), _mm_madd_epi16(_mm_unpacklo_epi16(cols, rows), rowMul));
            _mm_store_si128((__m128i *)(offset + 8 * half + 4), _mm_madd_epi16(_mm_unpackhi_epi16(cols, rows), rowMul));
        }
        _mm_storeu_si128((__m128i *)(out + x), brd_Read16(source, offset));
        lanes.Sixteen();
    }
    lanes.Leave(&walk);
    return x;
}
#endif

template <class Walk, class Fours>
void WalkRow(const uint8_t *source, int sw, int sh, uint8_t *out, int n, Walk walk, RozForm form) {
    int x = 0;
#if ROZ_SSE2
    if (form == ROZ_FORM_BEST) x = LaneRow<Walk, Fours>(source, sw, sh, out, n, walk);
#else
    (void)sw, (void)sh, (void)form;
#endif
    PlainRow(source, out, x, n, walk);
}

#if !ROZ_SSE2
// Plain builds have no lanes: their rows take the plain steps alone.
struct Pow2Lanes {};
struct TileLanes {};
struct ClampLanes {};
#endif

void FillRow(const uint8_t *source, int sw, int sh, uint8_t *out, int n, const Row &row, int edge, RozForm form) {
    bool lanes = sw <= LANE_LIMIT && sh <= LANE_LIMIT;
    if (edge == ROZ_TILED) {
        if (!lanes) {
            WideWalk walk(row, sw, sh, true);
            PlainRow(source, out, 0, n, walk);
        } else if (IsPowerOfTwo(sw) && IsPowerOfTwo(sh)) {
            WalkRow<Pow2Walk, Pow2Lanes>(source, sw, sh, out, n, Pow2Walk(row, sw, sh), form);
        } else {
            WalkRow<TileWalk, TileLanes>(source, sw, sh, out, n, TileWalk(row, sw, sh), form);
        }
        return;
    }
    if (lanes && StaysInt32(row.u, row.du, n) && StaysInt32(row.v, row.dv, n)) {
        WalkRow<ClampWalk, ClampLanes>(source, sw, sh, out, n, ClampWalk(row, sw, sh), form);
        return;
    }
    WideWalk walk(row, sw, sh, false);
    PlainRow(source, out, 0, n, walk);
}

}  // namespace

int roz_Apply(const uint8_t *source, int sw, int sh, uint8_t *destination, int dw, int dh, const RozView &view,
              int edge, RozForm form) {
    if (edge < 0 || edge >= ROZ_EDGES) return 0;
    if (dw <= 0 || dh <= 0) return 1;
    if (!source || sw <= 0 || sh <= 0) {
        memset(destination, 0, (size_t)dw * dh);
        return 1;
    }
    // Turns are taken modulo 1 first, so that sin and cos see a small angle and a quarter turn
    // has a cosine small enough to round to 0 in 16.16.
    double a = TWO_PI * (view.turns - std::floor(view.turns));
    double c = std::cos(a) / view.zoom, s = std::sin(a) / view.zoom;
    double p = 0.5 - view.centreX;  // the first column's place from the centre
    Row row = {0, 0, Fixed(c), Fixed(-s)};
    for (int y = 0; y < dh; y++) {
        double q = y + 0.5 - view.centreY;
        row.u = Fixed(view.centreX + view.shiftX + p * c + q * s);
        row.v = Fixed(view.centreY + view.shiftY - p * s + q * c);
        FillRow(source, sw, sh, destination + (size_t)y * dw, dw, row, edge, form);
    }
    return 1;
}
