// Sixteen bytes read from scattered places into one register: the displaced reads of bump
// mapping and of rotated sprites. No gather instruction beats separate reads on the processors
// measured; the reads are paired into 16-bit words and inserted in two chains, so the inserts do
// not wait on each other (bytes stored one at a time and loaded back as a vector would wait for
// the stores to drain).
#pragma once
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

// Byte i is base[offset[i]].
inline __m128i brd_Read16(const uint8_t *base, const int32_t *offset) {
    const uint8_t *t = base;
    __m128i t0 = _mm_cvtsi32_si128(t[offset[0]] | t[offset[1]] << 8);
    __m128i t1 = _mm_cvtsi32_si128(t[offset[8]] | t[offset[9]] << 8);
    t0 = _mm_insert_epi16(t0, t[offset[2]] | t[offset[3]] << 8, 1);
    t1 = _mm_insert_epi16(t1, t[offset[10]] | t[offset[11]] << 8, 1);
    t0 = _mm_insert_epi16(t0, t[offset[4]] | t[offset[5]] << 8, 2);
    t1 = _mm_insert_epi16(t1, t[offset[12]] | t[offset[13]] << 8, 2);
    t0 = _mm_insert_epi16(t0, t[offset[6]] | t[offset[7]] << 8, 3);
    t1 = _mm_insert_epi16(t1, t[offset[14]] | t[offset[15]] << 8, 3);
    return _mm_unpacklo_epi64(t0, t1);
}
#endif
