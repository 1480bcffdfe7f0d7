// Decoded image data to pixels: the PNG row decoder (filters, sample expansion, Adam7 passes)
// fed by the decompressor's sink, the pass buffers it fills, and the final assembly.
#pragma once
#include <cstddef>
#include <cstdint>

struct PassBuffer {
    uint8_t *data;
    size_t position;
    size_t length;  // highest position written
    size_t capacity;
};
extern PassBuffer passBuffers[];  // PNG_PASSES of them

struct RowFormat {
    uint32_t width, height;
    int channels;
    int depth;
    int interlace;
};

// Opens pass buffer i anew, empty, with PNG_PASS_CAPACITY bytes; 0 or PNG_NO_MEMORY.
int pass_Open(int index);
// Appends n bytes; PNG_TOO_LARGE when they do not fit.
int pass_Append(int index, const uint8_t *data, size_t n);

// A plain picture of one byte per pixel may be decoded straight into a block its reader
// supplies (a loader's image): the function gets the size and returns width * height bytes,
// or nullptr for a block of the decoder's own.
typedef uint8_t *(*PixelTarget)(uint32_t width, uint32_t height);
void row_SetPixelTarget(PixelTarget target);
// Whether the block row_Assemble handed out last came from the target (not to be freed).
bool row_Borrowed(void);

// Checks the picture's size and makes the row buffers; 0, PNG_NO_MEMORY or PNG_TOO_LARGE.
int row_Begin(const RowFormat &format);
// Opens the pass buffers the picture needs; 0 or PNG_NO_MEMORY.
int row_OpenPasses(void);
// The decompressor's sink while image data is decoded.
int row_Sink(const uint8_t *data, uint32_t n);
// Pixels in raster order (width * height * bytes per pixel, zero where data was missing);
// 0 or PNG_NO_MEMORY.
int row_Assemble(uint8_t **pixels);
void row_End(void);  // frees the row buffers

// The filter of one row segment [from, from + n) (exposed for the tests' plain reference).
void row_Unfilter(int filter, uint8_t *row, const uint8_t *previous, const uint8_t *data, size_t from,
                  size_t n, size_t bpp);
