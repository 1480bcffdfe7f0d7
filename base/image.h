// Indexed 8-bit images and palettes: the picture types every subsystem shares.
//
// An image's pixel block is one contiguous allocation of width * height bytes, row after row,
// followed by IMG_SLACK spare bytes, so operations that read a byte or two past the block stay
// inside memory.
#pragma once
#include <cstdint>

enum { IMG_SLACK = 64 };

struct IndexedImage {
    int32_t width;
    int32_t height;
    uint8_t *pixels;  // width * height bytes + IMG_SLACK, aligned to 64 bytes
};

// 256 entries of red, green, blue, each 0 to 63.
struct Palette {
    uint8_t rgb[768];
};

// Cleared to index 0. Returns nullptr when the size is negative or the memory cannot be had.
IndexedImage *img_Create(int width, int height);
int img_Destroy(IndexedImage *image);
// Copies a rectangle, clipped to both images.
int img_Blit(const IndexedImage *source, IndexedImage *destination, int sourceX, int sourceY,
             int destX, int destY, int width, int height);
// Nearest-neighbour scaled copy of the whole source onto the whole destination.
int img_Scale(const IndexedImage *source, IndexedImage *destination);
