// What the Mixer's three files share: the SSE2 switch with its unaligned loads and stores, and
// the passes the smoothing file and the bump-and-mosaic file give the dispatcher
// (mixer_ops.cpp). Each pass works in place on the in plane, as mix_Apply describes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "streams/mix_plane.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define MIX_SSE2 1
#else
#define MIX_SSE2 0
#endif

// AVX2 forms are built for x86-64 with GCC or clang and used where the processor has AVX2
// (mix_FormLimit); each is compiled for it alone, the rest of the engine stays SSE2.
#if MIX_SSE2 && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MIX_AVX2 1
// Helpers of the AVX2 forms, which alone may call them.
#define MIX_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#else
#define MIX_AVX2 0
#endif

#if MIX_SSE2
inline __m128i mix_Load(const uint8_t *p) { return _mm_loadu_si128((const __m128i *)p); }
inline void mix_Store(uint8_t *p, __m128i v) { _mm_storeu_si128((__m128i *)p, v); }
#endif

#if MIX_SSE2
// (I * T) >> 8 for sixteen pixels: the even and odd bytes as 16-bit lanes, whose products fit.
inline __m128i mix_Multiply16(__m128i iv, __m128i tv) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i high = _mm_set1_epi16((short)0xFF00);
    __m128i even = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(iv, low), _mm_and_si128(tv, low)), 8);
    __m128i odd = _mm_and_si128(_mm_mullo_epi16(_mm_srli_epi16(iv, 8), _mm_srli_epi16(tv, 8)), high);
    return _mm_or_si128(even, odd);
}
#endif

// I = (I * T) >> 8 over n pixels (operation 6; bump mapping's undisplaced spans too).
inline void mix_MultiplyRow(uint8_t *in, const uint8_t *tex, size_t n) {
    size_t i = 0;
#if MIX_SSE2
    for (; i + 16 <= n; i += 16) mix_Store(in + i, mix_Multiply16(mix_Load(in + i), mix_Load(tex + i)));
#endif
    for (; i < n; i++) in[i] = (uint8_t)((in[i] * tex[i]) >> 8);
}

// The limit of the run-time choice of forms (mix_LimitForms).
int mix_FormLimit();

// mixer_smooth.cpp: operations 10, 11 and 21, k passes each, over the w x h block at p with
// rows s bytes apart.
void mix_SmoothV(uint8_t *p, int s, int w, int h, int k);
void mix_SmoothH(uint8_t *p, int s, int w, int h, int k);
void mix_Smooth4(uint8_t *p, int s, int w, int h, int k);

// mixer_bump.cpp: operations 13 and 14.
void mix_Bump(MixPlane in, MixPlane tex, MixPlane bump, int w, int h, int k);
void mix_Mosaic(MixPlane in, MixPlane tex, int w, int h, int k);
