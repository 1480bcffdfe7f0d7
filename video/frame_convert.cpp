// The lookup reads eight indices with one 64-bit load and splits them with shifts, so the loop
// issues one table load and one store per pixel and nothing else. Measured beside an AVX2
// gather of eight lookups: the gather was slower on the machines we run on, as its loads are
// no fewer and it waits on the index widening.
#include "video/frame_convert.h"

#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the lookup splits loads as little-endian");

uint8_t cvt_Expand6(uint8_t component) { return (uint8_t)((component & 63) * 255 / 63); }

void cvt_Table(const uint8_t *rgb768, uint32_t table[256]) {
    for (int i = 0; i < 256; i++) {
        const uint8_t *c = rgb768 + i * 3;
        table[i] = 0xFF000000u | (uint32_t)cvt_Expand6(c[0]) << 16 | (uint32_t)cvt_Expand6(c[1]) << 8 |
                   cvt_Expand6(c[2]);
    }
}

void cvt_TableRgba(const uint8_t *rgb768, uint32_t table[256]) {
    for (int i = 0; i < 256; i++) {
        const uint8_t *c = rgb768 + i * 3;
        table[i] = 0xFF000000u | (uint32_t)cvt_Expand6(c[2]) << 16 | (uint32_t)cvt_Expand6(c[1]) << 8 |
                   cvt_Expand6(c[0]);
    }
}

void cvt_Row(const uint8_t *indices, size_t count, const uint32_t *table, uint32_t *out) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t w;
        memcpy(&w, indices + i, 8);  // little-endian: byte k of the load is index i + k
        out[i + 0] = table[w & 255];
        out[i + 1] = table[(w >> 8) & 255];
        out[i + 2] = table[(w >> 16) & 255];
        out[i + 3] = table[(w >> 24) & 255];
        out[i + 4] = table[(w >> 32) & 255];
        out[i + 5] = table[(w >> 40) & 255];
        out[i + 6] = table[(w >> 48) & 255];
        out[i + 7] = table[w >> 56];
    }
    for (; i < count; i++) out[i] = table[indices[i]];
}

void cvt_Frame(const uint8_t *indices, int width, int height, const uint32_t *table, void *out,
               size_t outPitch) {
    if (width <= 0 || height <= 0) return;
    uint8_t *row = (uint8_t *)out;
    for (int y = 0; y < height; y++, row += outPitch)
        cvt_Row(indices + (size_t)y * width, (size_t)width, table, (uint32_t *)row);
}
