// PNG and zlib test material: streams compressed by zlib, PNG files written sample by sample
// (every filter, Adam7, IDAT pieces of any size) or by libpng, and a runner for the
// decompressor over bytes in memory.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/fixtures.h"

// zlib's deflate with the given level, strategy and window bits (8..15).
Bytes pt_Compress(const Bytes &data, int level = 6, int strategy = 0, int windowBits = 15);

// Runs zlib_Begin, inf_Inflate, zlib_End over the stream (fill bytes 0 after its end), with
// the Adler-32 checked; plain: on the plain fast loop. result is the first non-zero code of the
// first two, end zlib_End's; out gets every flushed byte, flushes each piece's size.
struct InflateRun {
    int result;
    int end;
    Bytes out;
    std::vector<uint32_t> flushes;
    uint32_t windowSize;
    uint32_t adler, trailer;
    size_t left;  // input bytes not taken
};
InflateRun pt_Inflate(const Bytes &stream, bool plain = false);

// A PNG chunk with its length and CRC.
Bytes pt_Chunk(const char *type, const Bytes &data);
uint32_t pt_Crc(const uint8_t *data, size_t n);
Bytes pt_Signature();
Bytes pt_Ihdr(uint32_t width, uint32_t height, int depth, int colourType, int interlace);

// A picture described by its samples: sample(x, y, channel) in 0 .. 2^depth - 1.
struct PngPicture {
    uint32_t width = 8, height = 8;
    int depth = 8;
    int colourType = 0;
    int interlace = 0;
    std::function<int(uint32_t, uint32_t, int)> sample;
    std::function<int(int pass, uint32_t row)> filter;  // filter type of each row; 0 if unset
    int paletteEntries = 256;  // PLTE written for colour type 3 when above 0
};
int pt_Channels(int colourType);
// The decoded image data (filter bytes and rows of every pass), before compression.
Bytes pt_ImageData(const PngPicture &picture);
// Signature, IHDR, PLTE when asked, the compressed data in IDAT chunks of idatSize bytes, IEND.
Bytes pt_Png(const PngPicture &picture, size_t idatSize = 1 << 20);
Bytes pt_PngFromData(const PngPicture &picture, const Bytes &zlibData, size_t idatSize = 1 << 20);
// What png_Read must give as pixels: samples in raster order, low depths expanded.
Bytes pt_Expected(const PngPicture &picture);

// The same picture written by libpng (its own filter choice).
Bytes pt_LibpngWrite(const PngPicture &picture);

// png_Read over bytes in memory.
struct PngRun {
    int result;
    Bytes pixels;
};
PngRun pt_Read(const Bytes &file, struct PngInfo *info = nullptr);
