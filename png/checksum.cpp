// Chunk CRC-32 (eight tables, eight bytes per step) and the Adler-32 of zlib streams.
#include "png/checksum.h"

#include <cstring>

namespace {

enum { ADLER_BASE = 65521, ADLER_PIECE = 5552 };  // largest piece whose sums fit 32 bits

uint32_t crcTable[8][256];
bool crcReady = false;

void BuildCrcTables() {
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crcTable[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; n++)
        for (int t = 1; t < 8; t++)
            crcTable[t][n] = crcTable[0][crcTable[t - 1][n] & 0xFF] ^ (crcTable[t - 1][n] >> 8);
    crcReady = true;
}

}  // namespace

uint32_t crc_Update(uint32_t crc, const uint8_t *data, size_t n) {
    if (!crcReady) BuildCrcTables();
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

void adler_Update(uint32_t *s1, uint32_t *s2, const uint8_t *data, size_t n) {
    uint32_t a = *s1, b = *s2;
    while (n > 0) {
        size_t piece = n < (size_t)ADLER_PIECE ? n : (size_t)ADLER_PIECE;
        n -= piece;
        while (piece >= 8) {
            a += data[0]; b += a;
            a += data[1]; b += a;
            a += data[2]; b += a;
            a += data[3]; b += a;
            a += data[4]; b += a;
            a += data[5]; b += a;
            a += data[6]; b += a;
            a += data[7]; b += a;
            data += 8;
            piece -= 8;
        }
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
