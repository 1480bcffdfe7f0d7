// PNG pictures from the archive.
#pragma once
#include <cstdint>
#include <cstdio>

#include "driver/image.h"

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
