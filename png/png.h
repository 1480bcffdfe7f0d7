// PNG pictures from the archive.
//
// png_Read decodes one PNG file from an open stream into a PngInfo record. Each read has its
// own state, its decompressor's included, so reads may run at once on any threads. The loaders
// turn a record into the engine's picture types; pixel values are used as palette indices of
// the display palette, the file's own palette is read but never applied.
//
// Limits: decoded image data goes through pass buffers of PNG_PASS_CAPACITY bytes each (one
// for a plain image, one per Adam7 pass; made per read), so no pass of a picture may hold more
// than 1 MiB of decoded samples; larger pictures fail with PNG_TOO_LARGE.
#pragma once
#include <cstdint>
#include <cstdio>

#include "base/image.h"

enum {
    PNG_OK = 0,
    PNG_NO_MEMORY = -3,
    PNG_SHORT_READ = -4,   // header, chunk data of fixed size, CRC, end of file before IEND
    PNG_BAD_FORMAT = -6,   // signature, chunk type, IHDR values, chunk too short, empty PLTE,
                           // zTXt method
    PNG_BAD_RECORD = -7,   // the record fails the check after IEND
    PNG_TOO_LARGE = -8,    // decoded data larger than a pass buffer
    PNG_NO_IMAGE = -9,     // IEND without image data
    PNG_BAD_ZLIB = -10,    // zlib header rejected
    // Damaged image data gives the decompressor's code for it: INF_INPUT_ENDED (-22) down to
    // INF_DISTANCE_TOO_FAR (-34) of png/inflate.h.
};

enum {
    PNG_INPUT_SIZE = 8192,
    PNG_PASS_CAPACITY = 1 << 20,
    PNG_PASSES = 8,  // pass buffers; 0 holds a plain image or Adam7 pass 1 (and zTXt text)
    PNG_TEXTS = 5,
};

enum { PNG_AUTHOR, PNG_COPYRIGHT, PNG_SOFTWARE, PNG_SOURCE, PNG_TITLE };

struct PngInfo {
    uint32_t width, height;                  // IHDR
    int32_t offsetX, offsetY;                // oFFs
    uint32_t pixelsPerUnitX, pixelsPerUnitY;  // pHYs
    double scaleWidth, scaleHeight;          // sCAL
    double gamma;                            // gAMA value * 0.00001
    uint32_t chromaticities[8];              // cHRM: white x, y, red x, y, green x, y, blue x, y
    int32_t physicalUnit, offsetUnit, scaleUnit;
    int32_t channels;  // 1 for grey or palette, 3 for colour; +1 with alpha
    int32_t bitDepth;
    int32_t colourFlag, alphaFlag;  // bits 1 and 2 of the colour type
    int32_t transparencyFlag;       // a tRNS chunk was met
    int32_t interlace;
    int32_t paletteFlag;   // bit 0 of the colour type
    int32_t paletteCount;  // PLTE entries kept, 0..256
    uint8_t palette[256][3];
    uint16_t transparentColour[3];  // tRNS: grey level first, or red, green, blue
    uint8_t paletteAlpha[256];
    char *texts[PNG_TEXTS];  // Author, Copyright, Software, Source, Title; null when absent
    // Rows top to bottom without gaps, width pixels of channels samples (two bytes each, most
    // significant first, at depth 16); samples of depth 1, 2 and 4 expanded to v * 255 / max.
    uint8_t *pixels;
    char *extraFile;  // "pngextra.tmp" once an extra chunk was met
};

// Decodes the PNG file open at its first byte. 0 on success, when info owns the pixel data
// and texts (release them with png_FreeInfo); else a code above, info holding no memory.
int png_Read(FILE *file, PngInfo *info);
void png_FreeInfo(PngInfo *info);  // pixels, texts and extra-file name; not the record

// An 8-bit picture with a table of row pointers (sprites).
struct RowImage {
    int32_t width;
    int32_t height;
    uint8_t *pixels;  // width * height bytes
    uint8_t **row;    // height pointers, row[i] = pixels + i * width
};

RowImage *png_CreateRows(int width, int height);  // cleared; nullptr on failure
void png_FreeRows(RowImage *image);

// Decodes the named archive entry; nullptr when it is missing or cannot be read.
IndexedImage *png_LoadImage(const char *name);
// As png_LoadImage, and nullptr for pictures of more than one channel.
RowImage *png_LoadRows(const char *name);
