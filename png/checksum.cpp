// Chunk CRC-32 (eight tables, eight bytes per step; carry-less multiplication where the CPU has
// it) and the Adler-32 of zlib streams (SSE2, or AVX2 where the CPU has it).
#include "png/checksum.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CRC_FOLDING 1
#define ADLER_AVX2 1
#endif

namespace {

enum { ADLER_BASE = 65521, ADLER_PIECE = 5552 };  // largest piece whose sums fit 32 bits

// Eight tables: entry n of table t is the CRC of byte n followed by t zero bytes.
struct CrcTables {
    uint32_t t[8][256];
    constexpr CrcTables() : t() {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        for (uint32_t n = 0; n < 256; n++)
            for (int k = 1; k < 8; k++) t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
    }
};
constexpr CrcTables crcTables;
constexpr const uint32_t (&crcTable)[8][256] = crcTables.t;

}  // namespace

#if CRC_FOLDING
// Carry-less multiplication folds 64 bytes per step (the constants are powers of x modulo the
// reflected polynomial), then a Barrett reduction gives the 32-bit remainder. n is at least 64
// and a multiple of 16.
#define CRC_TARGET __attribute__((target("pclmul,sse4.1")))
CRC_TARGET static inline __m128i Load128(const uint8_t *at) { return _mm_loadu_si128((const __m128i *)at); }
CRC_TARGET static inline __m128i Fold128(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

CRC_TARGET static uint32_t CrcFold(uint32_t crc, const uint8_t *p, size_t n) {
    __m128i x1 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128((int)crc));
    __m128i x2 = Load128(p + 16), x3 = Load128(p + 32), x4 = Load128(p + 48);
    p += 64;
    n -= 64;
    const __m128i k64 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    for (; n >= 64; p += 64, n -= 64) {
        x1 = Fold128(x1, k64, Load128(p));
        x2 = Fold128(x2, k64, Load128(p + 16));
        x3 = Fold128(x3, k64, Load128(p + 32));
        x4 = Fold128(x4, k64, Load128(p + 48));
    }
    const __m128i k16 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    x1 = Fold128(x1, k16, x2);
    x1 = Fold128(x1, k16, x3);
    x1 = Fold128(x1, k16, x4);
    for (; n >= 16; p += 16, n -= 16) x1 = Fold128(x1, k16, Load128(p));
    // 128 bits to 64, then to 32, then the reduction.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(k16, x1, 0x01));
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    __m128i high = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), _mm_set_epi64x(0, 0x163cd6124), 0x00), high);
    const __m128i poly = _mm_set_epi64x(0x1F7011641, 0x1DB710641);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
    return (uint32_t)_mm_extract_epi32(_mm_xor_si128(t, x1), 1);
}

// The processor's choice, made once at start and never changed.
static const bool crcFolding = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#endif

static uint32_t CrcUpdate(uint32_t crc, const uint8_t *data, size_t n, bool plain) {
    (void)plain;  // without x86-64 there is only the plain code
#if CRC_FOLDING
    if (crcFolding && !plain && n >= 64) {
        size_t whole = n & ~(size_t)15;
        crc = CrcFold(crc, data, whole);
        data += whole;
        n -= whole;
    }
#endif
    while (n >= 8) {
        uint32_t lo, hi;
        memcpy(&lo, data, 4);
        memcpy(&hi, data + 4, 4);
        lo ^= crc;  // little-endian hosts only, like the rest of the engine
        crc = crcTable[7][lo & 0xFF] ^ crcTable[6][(lo >> 8) & 0xFF] ^ crcTable[5][(lo >> 16) & 0xFF] ^
              crcTable[4][lo >> 24] ^ crcTable[3][hi & 0xFF] ^ crcTable[2][(hi >> 8) & 0xFF] ^
              crcTable[1][(hi >> 16) & 0xFF] ^ crcTable[0][hi >> 24];
        data += 8;
        n -= 8;
    }
    while (n--) crc = crcTable[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
    return crc;
}

namespace {

#if defined(__SSE2__)
// 32 bytes per step: s1 gains their sum (psadbw), s2 gains 32 * s1 before the step plus the
// bytes weighted 32 down to 1 (pmaddwd); sums are reduced once per ADLER_PIECE bytes.
void AdlerBlocks(uint32_t *s1p, uint32_t *s2p, const uint8_t *data, size_t blocks) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i w1 = _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25);
    const __m128i w2 = _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i w3 = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i w4 = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    uint64_t s1 = *s1p, s2 = *s2p;
    while (blocks > 0) {
        size_t n = blocks < ADLER_PIECE / 32 ? blocks : ADLER_PIECE / 32;
        blocks -= n;
        __m128i sum = zero, prefix = zero, weighted = zero;
        s2 += 32 * s1 * n;
        for (size_t i = 0; i < n; i++, data += 32) {
            __m128i a = _mm_loadu_si128((const __m128i *)data);
            __m128i b = _mm_loadu_si128((const __m128i *)(data + 16));
            prefix = _mm_add_epi32(prefix, sum);
            sum = _mm_add_epi32(sum, _mm_add_epi32(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(a, zero), w1));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(a, zero), w2));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(b, zero), w3));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(b, zero), w4));
        }
        uint32_t lanes[3][4];
        _mm_storeu_si128((__m128i *)lanes[0], sum);
        _mm_storeu_si128((__m128i *)lanes[1], prefix);
        _mm_storeu_si128((__m128i *)lanes[2], weighted);
        uint64_t sumAll = (uint64_t)lanes[0][0] + lanes[0][2];
        uint64_t prefixAll = (uint64_t)lanes[1][0] + lanes[1][2];
        uint64_t weightedAll = (uint64_t)lanes[2][0] + lanes[2][1] + lanes[2][2] + lanes[2][3];
        s2 += 32 * prefixAll + weightedAll;
        s1 += sumAll;
        s1 %= ADLER_BASE;
        s2 %= ADLER_BASE;
    }
    *s1p = (uint32_t)s1;
    *s2p = (uint32_t)s2;
}
#endif

#if ADLER_AVX2
// 64 bytes per step, as AdlerBlocks does 32: s2 gains 64 * s1 before the step plus the bytes
// weighted 64 down to 1 (vpmaddubsw: a byte times its weight, pairs added; 255 * (64 + 63)
// fits 16 bits), reduced once per ADLER_PIECE bytes. Lane sums stay far below 2^32: at most
// 86 steps per piece.
__attribute__((target("avx2"))) void AdlerAvx2(uint32_t *s1p, uint32_t *s2p, const uint8_t *data, size_t blocks) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i w1 = _mm256_setr_epi8(64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46,
                                        45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33);
    const __m256i w2 = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                        13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    uint64_t s1 = *s1p, s2 = *s2p;
    while (blocks > 0) {
        size_t n = blocks < ADLER_PIECE / 64 ? blocks : ADLER_PIECE / 64;
        blocks -= n;
        __m256i sum = zero, prefix = zero, weighted = zero;
        s2 += 64 * s1 * n;
        for (size_t i = 0; i < n; i++, data += 64) {
            __m256i a = _mm256_loadu_si256((const __m256i *)data);
            __m256i b = _mm256_loadu_si256((const __m256i *)(data + 32));
            prefix = _mm256_add_epi32(prefix, sum);
            sum = _mm256_add_epi32(sum, _mm256_add_epi32(_mm256_sad_epu8(a, zero), _mm256_sad_epu8(b, zero)));
            weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(a, w1), ones));
            weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(b, w2), ones));
        }
        uint32_t lanes[3][8];
        _mm256_storeu_si256((__m256i *)lanes[0], sum);
        _mm256_storeu_si256((__m256i *)lanes[1], prefix);
        _mm256_storeu_si256((__m256i *)lanes[2], weighted);
        uint64_t sumAll = 0, prefixAll = 0, weightedAll = 0;
        for (int k = 0; k < 8; k++) {
            sumAll += lanes[0][k];
            prefixAll += lanes[1][k];
            weightedAll += lanes[2][k];
        }
        s2 += 64 * prefixAll + weightedAll;
        s1 += sumAll;
        s1 %= ADLER_BASE;
        s2 %= ADLER_BASE;
    }
    *s1p = (uint32_t)s1;
    *s2p = (uint32_t)s2;
}

const bool adlerAvx2 = __builtin_cpu_supports("avx2");  // as crcFolding
#endif

void AdlerBytes(uint32_t *s1, uint32_t *s2, const uint8_t *data, size_t n) {
    uint32_t a = *s1, b = *s2;
    while (n > 0) {
        size_t piece = n < (size_t)ADLER_PIECE ? n : (size_t)ADLER_PIECE;
        n -= piece;
        while (piece--) {
            a += *data++;
            b += a;
        }
        a %= ADLER_BASE;
        b %= ADLER_BASE;
    }
    *s1 = a;
    *s2 = b;
}

}  // namespace

static void AdlerUpdate(uint32_t *s1, uint32_t *s2, const uint8_t *data, size_t n, bool plain) {
    (void)plain;
#if ADLER_AVX2
    if (adlerAvx2 && !plain) {
        AdlerAvx2(s1, s2, data, n / 64);
        data += n & ~(size_t)63;
        n &= 63;
    }
#endif
#if defined(__SSE2__)
    AdlerBlocks(s1, s2, data, n / 32);
    data += n & ~(size_t)31;
    n &= 31;
#endif
    AdlerBytes(s1, s2, data, n);
}

uint32_t crc_Update(uint32_t crc, const uint8_t *data, size_t n) { return CrcUpdate(crc, data, n, false); }
uint32_t crc_UpdatePlain(uint32_t crc, const uint8_t *data, size_t n) { return CrcUpdate(crc, data, n, true); }
void adler_Update(uint32_t *s1, uint32_t *s2, const uint8_t *data, size_t n) { AdlerUpdate(s1, s2, data, n, false); }
void adler_UpdatePlain(uint32_t *s1, uint32_t *s2, const uint8_t *data, size_t n) {
    AdlerUpdate(s1, s2, data, n, true);
}
