// Decoded image data to pixels: the PNG row decoder (filters, sample expansion, Adam7 passes)
// fed by the decompressor's sink, the pass buffers it fills, and the final assembly.
#pragma once
#include <cstddef>
#include <cstdint>

#include "png/png.h"

struct PassBuffer {
    uint8_t *data;  // PNG_PASS_CAPACITY bytes once opened, owned
    size_t position;
    size_t length;  // highest position written
    size_t capacity;
};

struct RowFormat {
    uint32_t width, height;
    int channels;
    int depth;
    int interlace;
};

// A plain picture of one byte per pixel may be decoded straight into a block its reader
// supplies (a loader's image): make gets the size and returns width * height bytes, or nullptr
// for a block of the decoder's own.
struct PixelTarget {
    uint8_t *(*make)(void *context, uint32_t width, uint32_t height);
    void *context;
};

// The picture being decoded.
struct RowState {
    RowFormat format;
    size_t bpp;            // filter distance in bytes
    size_t pixelBytes;     // bytes per pixel in the result
    uint8_t *current;      // row being decoded, without its filter byte
    uint8_t *previous;     // the row above it in the same pass
    size_t rowLength;      // bytes of a row of the current pass
    size_t fullLength;     // bytes of a full-width row: the row buffers' size
    size_t position;       // in the current row
    int filter;            // the current row's filter, or -1: the next byte is one
    int pass;              // 0..6 when interlaced, else 0
    uint32_t rowCounter;
    bool discard;          // a picture without pixels: its data goes nowhere
    bool direct;           // a plain picture: rows go straight to the pixel block
    uint8_t *pixels;       // the pixel block of a plain picture
    bool borrowed;         // ... supplied by the pixel target
    uint8_t *scratch[2];   // the two row buffers
    size_t outRow;         // bytes a finished row adds to pass buffer 0 (and to the pixels)
    size_t passLength;     // what pass buffer 0 would hold
    uint8_t scale[256];    // expanded value of each sample value at the depth
};

// The decoder of one PNG read: its pass buffers live from their first use to row_Free. Start
// from a zeroed one (RowDecoder{}) with the target set.
struct RowDecoder {
    PassBuffer passes[PNG_PASSES];
    PixelTarget target;  // make may be nullptr
    bool borrowed;       // the block row_Assemble handed out last came from the target
    RowState rs;
};

// Opens pass buffer pb anew, empty, with PNG_PASS_CAPACITY bytes; 0 or PNG_NO_MEMORY.
int pass_Open(PassBuffer *pb);
// Appends n bytes; PNG_TOO_LARGE when they do not fit.
int pass_Append(PassBuffer *pb, const uint8_t *data, size_t n);

// Checks the picture's size and makes the row buffers; 0, PNG_NO_MEMORY or PNG_TOO_LARGE.
int row_Begin(RowDecoder *d, const RowFormat &format);
// Opens the pass buffers the picture needs; 0 or PNG_NO_MEMORY.
int row_OpenPasses(RowDecoder *d);
// Takes the decompressor's output (d is the RowDecoder): 0, PNG_TOO_LARGE or PNG_NO_MEMORY.
int row_Sink(void *d, const uint8_t *data, uint32_t n);
// Pixels in raster order (width * height * bytes per pixel, zero where data was missing);
// 0 or PNG_NO_MEMORY.
int row_Assemble(RowDecoder *d, uint8_t **pixels);
void row_End(RowDecoder *d);   // frees the row buffers
void row_Free(RowDecoder *d);  // row_End, and frees the pass buffers

// png_Read with a pixel target (the loaders).
int png_ReadTo(FILE *file, PngInfo *info, PixelTarget target);

// The filter of one row segment [from, from + n) (exposed for the tests' plain reference).
void row_Unfilter(int filter, uint8_t *row, const uint8_t *previous, const uint8_t *data, size_t from,
                  size_t n, size_t bpp);
