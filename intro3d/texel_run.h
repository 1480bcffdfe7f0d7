// One run of the perspective filler: up to 16 pixels whose texture coordinates step linearly
// in 16.16 fixed point, wrapping modulo 2^32 (pixel i reads u + i du, v + i dv). The texel of
// (u, v) is texture[((v >> 8) & 0xFF00) | ((u >> 16) & 0xFF)] of a 256 x 256 texture; texel 0
// leaves the pixel as it was, any other is written darkened by shade, never below 0. A run has
// 1 ... TRN_MAX pixels.
//
// trn_PlotPlain is the portable loop. trn_PlotSse2 computes the 16 indices four at a time,
// reads the texels one by one (SSE2 has no gather) and writes all 16 bytes at once, old bytes
// kept where the texel is 0 or beyond n: it needs 16 readable and writable bytes from pixel,
// and nothing else may write them meanwhile. trn_Plot picks the SSE2 loop where the target
// has it (every x86-64), the plain one elsewhere (the browser build).
#pragma once
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

enum { TRN_MAX = 16 };

inline void trn_PlotPlain(uint8_t *pixel, int n, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                          const uint8_t *texture, uint8_t shade) {
    for (int i = 0; i < n; i++) {
        int texel = texture[((v >> 8) & 0xFF00) | ((u >> 16) & 0xFF)];
        if (texel) {
            int p = texel - shade;
            pixel[i] = (uint8_t)(p < 0 ? 0 : p);
        }
        u += du;
        v += dv;
    }
}

#if defined(__SSE2__)
// The texel indices of four pixels, one in the low half of each 32-bit lane.
inline __m128i trn_Indices(__m128i uLanes, __m128i vLanes) {
    __m128i high = _mm_and_si128(_mm_srli_epi32(vLanes, 8), _mm_set1_epi32(0xFF00));
    return _mm_or_si128(high, _mm_and_si128(_mm_srli_epi32(uLanes, 16), _mm_set1_epi32(0xFF)));
}

inline void trn_PlotSse2(uint8_t *pixel, int n, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                         const uint8_t *texture, uint8_t shade) {
    __m128i uLanes = _mm_add_epi32(_mm_set1_epi32((int32_t)u),
                                   _mm_setr_epi32(0, (int32_t)du, (int32_t)(2 * du), (int32_t)(3 * du)));
    __m128i vLanes = _mm_add_epi32(_mm_set1_epi32((int32_t)v),
                                   _mm_setr_epi32(0, (int32_t)dv, (int32_t)(2 * dv), (int32_t)(3 * dv)));
    const __m128i uStep = _mm_set1_epi32((int32_t)(4 * du)), vStep = _mm_set1_epi32((int32_t)(4 * dv));
    __m128i i0 = trn_Indices(uLanes, vLanes);
    uLanes = _mm_add_epi32(uLanes, uStep);
    vLanes = _mm_add_epi32(vLanes, vStep);
    __m128i i1 = trn_Indices(uLanes, vLanes);
    uLanes = _mm_add_epi32(uLanes, uStep);
    vLanes = _mm_add_epi32(vLanes, vStep);
    __m128i i2 = trn_Indices(uLanes, vLanes);
    uLanes = _mm_add_epi32(uLanes, uStep);
    vLanes = _mm_add_epi32(vLanes, vStep);
    __m128i i3 = trn_Indices(uLanes, vLanes);
    alignas(16) uint32_t index[TRN_MAX];
    _mm_store_si128((__m128i *)index, i0);
    _mm_store_si128((__m128i *)(index + 4), i1);
    _mm_store_si128((__m128i *)(index + 8), i2);
    _mm_store_si128((__m128i *)(index + 12), i3);
    // Tails of spans on small faces are often 8 pixels or fewer: their upper half stays 0, which
    // the lane mask below leaves unwritten anyway.
    uint64_t low = 0, high = 0;
    for (int i = 0; i < 8; i++) low |= (uint64_t)texture[index[i]] << (8 * i);
    if (n > 8)
        for (int i = 0; i < 8; i++) high |= (uint64_t)texture[index[8 + i]] << (8 * i);
    __m128i texels = _mm_set_epi64x((int64_t)high, (int64_t)low);
    __m128i shaded = _mm_subs_epu8(texels, _mm_set1_epi8((char)shade));  // max(texel - shade, 0)
    const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m128i keep = _mm_or_si128(_mm_cmpeq_epi8(texels, _mm_setzero_si128()),
                                _mm_cmpgt_epi8(lane, _mm_set1_epi8((char)(n - 1))));
    __m128i old = _mm_loadu_si128((const __m128i *)pixel);
    __m128i out = _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, shaded));
    _mm_storeu_si128((__m128i *)pixel, out);
}
#endif

inline void trn_Plot(uint8_t *pixel, int n, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                     const uint8_t *texture, uint8_t shade) {
#if defined(__SSE2__)
    trn_PlotSse2(pixel, n, u, v, du, dv, texture, shade);
#else
    trn_PlotPlain(pixel, n, u, v, du, dv, texture, shade);
#endif
}
