// The Mixer's per-pixel operations, and the dispatcher over all of them (the smoothing passes
// are in mixer_smooth.cpp, bump mapping and mosaic in mixer_bump.cpp). The single-pass
// operations run 16 pixels at a time in SSE2 (add, subtract and blend 32 in AVX2), splitting
// each register into its even and odd bytes as 16-bit lanes so that no unpacking is needed.
#include "streams/mixer_ops.h"

#include <cstddef>
#include <cstring>

#include "streams/mixer_parts.h"

namespace {

int BestLevel() {
#if MIX_AVX2
    static const int best = !__builtin_cpu_supports("avx2") ? MIX_LEVEL_SSE2
                            : __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi")
                                ? MIX_LEVEL_AVX512
                                : MIX_LEVEL_AVX2;
    return best;
#else
    return MIX_SSE2 ? MIX_LEVEL_SSE2 : MIX_LEVEL_PLAIN;
#endif
}

int forcedLevel = MIX_LEVEL_BEST;

// (t * k) >> 8 of the 32-bit signed product; the product wraps as a 32-bit int would.
inline int32_t ScaledShift(int32_t t, int32_t k) {
    return (int32_t)((uint32_t)t * (uint32_t)k) >> 8;
}

typedef void (*RowOp)(uint8_t *in, const uint8_t *tex, size_t n, int k);


#if MIX_SSE2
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

// I + ((T * k) >> 8), above 255 clamped and a negative sum kept as its low byte (modulo 256);
// or I - ((T * k) >> 8), below 0 clamped. The lanes hold I and T in 16 bits; the sum or
// difference stays exact in them while k fits 16 bits (the difference: k >= -32512).
template <bool SUBTRACT>
void RowAddOrSubtract(uint8_t *in, const uint8_t *tex, size_t n, int k) {
    size_t i = 0;
#if MIX_SSE2
    if (k >= (SUBTRACT ? -32512 : -32768) && k <= 32767) {
        const __m128i kv = _mm_set1_epi16((short)k);
        const __m128i low = _mm_set1_epi16(0x00FF);
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            __m128i iv = mix_Load(in + i), tv = mix_Load(tex + i);
            __m128i ie = _mm_and_si128(iv, low), io = _mm_srli_epi16(iv, 8);
            __m128i te = ScaledShift16(_mm_and_si128(tv, low), kv), to = ScaledShift16(_mm_srli_epi16(tv, 8), kv);
            __m128i even, odd;
            if (SUBTRACT) {
                even = _mm_max_epi16(_mm_sub_epi16(ie, te), zero);
                odd = _mm_max_epi16(_mm_sub_epi16(io, to), zero);
            } else {
                even = _mm_min_epi16(_mm_adds_epi16(ie, te), low);
                odd = _mm_min_epi16(_mm_adds_epi16(io, to), low);
            }
            mix_Store(in + i, _mm_or_si128(_mm_and_si128(even, low), _mm_slli_epi16(odd, 8)));
        }
    }
#endif
    for (; i < n; i++) {
        int32_t s = SUBTRACT ? in[i] - ScaledShift(tex[i], k) : in[i] + ScaledShift(tex[i], k);
        in[i] = SUBTRACT ? (s < 0 ? 0 : (uint8_t)s) : (s > 255 ? 255 : (uint8_t)s);
    }
}
constexpr RowOp RowAdd = RowAddOrSubtract<false>, RowSubtract = RowAddOrSubtract<true>;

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
    for (; i + 16 <= n; i += 16) mix_Store(in + i, Blend16(mix_Load(in + i), mix_Load(tex + i), kv));
#endif
    for (; i < n; i++) in[i] = (uint8_t)(tex[i] + ScaledShift(in[i] - tex[i], k));
}

void RowBlendMasked(uint8_t *in, const uint8_t *tex, size_t n, int k) {
    size_t i = 0;
#if MIX_SSE2
    const __m128i kv = _mm_set1_epi16((short)(uint16_t)(uint32_t)k);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i iv = mix_Load(in + i), tv = mix_Load(tex + i);
        __m128i keep = _mm_cmpeq_epi8(tv, zero);
        mix_Store(in + i, _mm_or_si128(_mm_and_si128(keep, iv),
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
        __m128i iv = mix_Load(in + i), tv = mix_Load(tex + i);
        __m128i keep = _mm_cmpeq_epi8(tv, zero);
        mix_Store(in + i, _mm_or_si128(_mm_and_si128(keep, iv), _mm_andnot_si128(keep, tv)));
    }
#endif
    for (; i < n; i++)
        if (tex[i]) in[i] = tex[i];
}

void RowMultiply(uint8_t *in, const uint8_t *tex, size_t n, int) { mix_MultiplyRow(in, tex, n); }

#if MIX_AVX2
// The scaled operations 32 pixels at a time where the processor has AVX2: the same lanes as
// the SSE2 forms, twice as wide; the SSE2 forms take the last pixels.
MIX_AVX2_INLINE __m256i Load32(const uint8_t *p) { return _mm256_loadu_si256((const __m256i *)p); }
MIX_AVX2_INLINE void Store32(uint8_t *p, __m256i v) { _mm256_storeu_si256((__m256i *)p, v); }
MIX_AVX2_INLINE __m256i ScaledShift32(__m256i t, __m256i k) {
    return _mm256_or_si256(_mm256_slli_epi16(_mm256_mulhi_epi16(t, k), 8), _mm256_srli_epi16(_mm256_mullo_epi16(t, k), 8));
}

// RowAddOrSubtract 32 pixels a step; the SSE2 form takes the pixels left over, and every
// pixel when k is outside the range of the lanes.
template <bool SUBTRACT>
__attribute__((target("avx2"))) void RowAddOrSubtractAvx2(uint8_t *in, const uint8_t *tex, size_t n, int k) {
    size_t i = 0;
    if (k >= (SUBTRACT ? -32512 : -32768) && k <= 32767) {
        const __m256i kv = _mm256_set1_epi16((short)k), low = _mm256_set1_epi16(0x00FF);
        const __m256i zero = _mm256_setzero_si256();
        for (; i + 32 <= n; i += 32) {
            __m256i iv = Load32(in + i), tv = Load32(tex + i);
            __m256i ie = _mm256_and_si256(iv, low), io = _mm256_srli_epi16(iv, 8);
            __m256i te = ScaledShift32(_mm256_and_si256(tv, low), kv), to = ScaledShift32(_mm256_srli_epi16(tv, 8), kv);
            __m256i even, odd;
            if (SUBTRACT) {
                even = _mm256_max_epi16(_mm256_sub_epi16(ie, te), zero);
                odd = _mm256_max_epi16(_mm256_sub_epi16(io, to), zero);
            } else {
                even = _mm256_min_epi16(_mm256_adds_epi16(ie, te), low);
                odd = _mm256_min_epi16(_mm256_adds_epi16(io, to), low);
            }
            Store32(in + i, _mm256_or_si256(_mm256_and_si256(even, low), _mm256_slli_epi16(odd, 8)));
        }
    }
    RowAddOrSubtract<SUBTRACT>(in + i, tex + i, n - i, k);
}
constexpr RowOp RowAddAvx2 = RowAddOrSubtractAvx2<false>, RowSubtractAvx2 = RowAddOrSubtractAvx2<true>;

__attribute__((target("avx2"))) void RowBlendAvx2(uint8_t *in, const uint8_t *tex, size_t n, int k) {
    size_t i = 0;
    const __m256i kv = _mm256_set1_epi16((short)(uint16_t)(uint32_t)k);
    const __m256i low = _mm256_set1_epi16(0x00FF), high = _mm256_set1_epi16((short)0xFF00);
    for (; i + 32 <= n; i += 32) {
        __m256i iv = Load32(in + i), tv = Load32(tex + i);
        __m256i te = _mm256_and_si256(tv, low), to = _mm256_srli_epi16(tv, 8);
        __m256i pe = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_and_si256(iv, low), te), kv);
        __m256i po = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_srli_epi16(iv, 8), to), kv);
        __m256i even = _mm256_and_si256(_mm256_add_epi16(te, _mm256_srli_epi16(pe, 8)), low);
        __m256i odd = _mm256_and_si256(_mm256_add_epi16(_mm256_and_si256(tv, high), po), high);
        Store32(in + i, _mm256_or_si256(even, odd));
    }
    RowBlend(in + i, tex + i, n - i, k);
}
#else
constexpr RowOp RowAddAvx2 = RowAdd, RowSubtractAvx2 = RowSubtract, RowBlendAvx2 = RowBlend;
#endif

// The AVX2 form of a row operation where there is one and the level allows it.
RowOp Widest(RowOp sse2, RowOp avx2) {
#if MIX_AVX2
    if (mix_FormLimit() >= MIX_LEVEL_AVX2) return avx2;
#endif
    (void)avx2;
    return sse2;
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

bool mix_IsSmoothing(int op) { return op == MIX_SMOOTH_V || op == MIX_SMOOTH_H || op == MIX_SMOOTH_4; }

int mix_Apply(int op, MixPlane in, MixPlane tex, MixPlane bump, int w, int h, int k) {
    if (mix_Uses(op) < 0) return 0;
    if (w <= 0 || h <= 0) return 1;
    if (mix_IsSmoothing(op) && k > MIX_MAX_PASSES) k = MIX_MAX_PASSES;
    switch (op) {
    case MIX_COPY: ForRows(RowCopy, in, tex, w, h, k); break;
    // Where T is 0 the added term is 0, so the masked form is the same operation.
    case MIX_ADD: case MIX_ADD_MASKED: ForRows(Widest(RowAdd, RowAddAvx2), in, tex, w, h, k); break;
    case MIX_BLEND: ForRows(Widest(RowBlend, RowBlendAvx2), in, tex, w, h, k); break;
    case MIX_OVER: ForRows(RowOver, in, tex, w, h, k); break;
    case MIX_MULTIPLY: ForRows(RowMultiply, in, tex, w, h, k); break;
    case MIX_CLEAR: ForRows(RowClear, in, in, w, h, k); break;
    case MIX_BLEND_MASKED: ForRows(RowBlendMasked, in, tex, w, h, k); break;
    case MIX_SMOOTH_V: mix_SmoothV(in.pixels, in.stride, w, h, k); break;
    case MIX_SMOOTH_H: mix_SmoothH(in.pixels, in.stride, w, h, k); break;
    case MIX_INVERT: ForRows(RowInvert, in, in, w, h, k); break;
    case MIX_BUMP: mix_Bump(in, tex, bump, w, h, k); break;
    case MIX_MOSAIC: mix_Mosaic(in, tex, w, h, k); break;
    case MIX_SUBTRACT: ForRows(Widest(RowSubtract, RowSubtractAvx2), in, tex, w, h, k); break;
    case MIX_SMOOTH_4: mix_Smooth4(in.pixels, in.stride, w, h, k); break;
    default: break;
    }
    return 1;
}

int mix_FormLimit() { return forcedLevel < 0 ? BestLevel() : forcedLevel; }

int mix_LimitForms(int level) {
    int best = BestLevel();
    forcedLevel = level < 0 || level > best ? MIX_LEVEL_BEST : level;
    return mix_FormLimit();
}
