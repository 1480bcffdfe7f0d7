// Indexed images over display-library memory bitmaps.
//
// The bitmap is made with enough extra rows that its pixel block (one contiguous allocation
// whose row pointers run back to back) has at least IMG_SLACK bytes past the visible rows;
// the bitmap's height and clip rectangle are then set to the visible size.
#include "driver/image.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>

IndexedImage *img_Create(int width, int height) {
    if (width < 0 || height < 0) return nullptr;
    // Memory bitmaps need the library started; without a display the no-system driver serves.
    if (!system_driver && install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return nullptr;
    if ((long long)width * height > 0x40000000LL) return nullptr;
    IndexedImage *image = (IndexedImage *)malloc(sizeof(IndexedImage));
    if (!image) return nullptr;
    int allocWidth = width > 0 ? width : IMG_SLACK;
    int allocHeight = (width > 0 ? height + (IMG_SLACK + width - 1) / width : 1);
    BITMAP *bitmap = create_bitmap_ex(8, allocWidth, allocHeight);
    if (!bitmap) {
        free(image);
        return nullptr;
    }
    clear_to_color(bitmap, 0);
    // The block must be contiguous: every row must follow the previous one directly.
    for (int y = 1; y < allocHeight; y++) {
        if (bitmap->line[y] != bitmap->line[0] + (size_t)y * allocWidth) {
            destroy_bitmap(bitmap);
            free(image);
            return nullptr;
        }
    }
    bitmap->w = width;
    bitmap->h = height;
    set_clip_rect(bitmap, 0, 0, width - 1, height - 1);
    if (width == 0 || height == 0) set_clip_state(bitmap, 1);
    image->width = width;
    image->height = height;
    image->pixels = bitmap->line[0];
    image->bitmap = bitmap;
    return image;
}

int img_Destroy(IndexedImage *image) {
    if (!image) return 1;
    destroy_bitmap(image->bitmap);
    free(image);
    return 1;
}

int img_Blit(const IndexedImage *source, IndexedImage *destination, int sourceX, int sourceY,
             int destX, int destY, int width, int height) {
    if (source->width <= 0 || source->height <= 0 || destination->width <= 0 ||
        destination->height <= 0 || width <= 0 || height <= 0)
        return 1;
    blit(source->bitmap, destination->bitmap, sourceX, sourceY, destX, destY, width, height);
    return 1;
}

int img_Scale(const IndexedImage *source, IndexedImage *destination) {
    int dw = destination->width, dh = destination->height;
    if (dw <= 0 || dh <= 0) return 1;
    if (source->width <= 0 || source->height <= 0) {
        for (int i = 0; i < dw * dh; i++) destination->pixels[i] = 0;
        return 1;
    }
    float xRatio = (float)source->width / (float)dw;
    float yRatio = (float)source->height / (float)dh;
    for (int y = 0; y < dh; y++) {
        const uint8_t *sourceRow = source->pixels + (size_t)(int)(y * yRatio) * source->width;
        uint8_t *out = destination->pixels + (size_t)y * dw;
        for (int x = 0; x < dw; x++) out[x] = sourceRow[(int)(x * xRatio)];
    }
    return 1;
}
