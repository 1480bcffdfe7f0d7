// Turning the 8-bit screen into true colour for a display: a 256-entry table of 32-bit pixels
// built from the display palette, then one table lookup per pixel.
#pragma once
#include <cstddef>
#include <cstdint>

// A 6-bit palette component (0..63) as 8 bits: c * 255 / 63, truncated, so 63 is full white.
uint8_t cvt_Expand6(uint8_t component);

// table[i] = 0xFFRRGGBB of palette entry i (components 0..63, larger values taken mod 64):
// the pixel layout of SDL's ARGB8888 and X's 24-bit visuals on little-endian machines.
void cvt_Table(const uint8_t *rgb768, uint32_t table[256]);

// table[i] = 0xFFBBGGRR of palette entry i: bytes R, G, B, A in memory, a canvas's ImageData.
void cvt_TableRgba(const uint8_t *rgb768, uint32_t table[256]);

// out[i] = table[indices[i]] for count pixels.
void cvt_Row(const uint8_t *indices, size_t count, const uint32_t *table, uint32_t *out);

// A width x height frame of packed rows into rows outPitch bytes apart (outPitch >= width * 4).
void cvt_Frame(const uint8_t *indices, int width, int height, const uint32_t *table, void *out,
               size_t outPitch);
