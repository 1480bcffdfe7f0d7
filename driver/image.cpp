// Indexed images: pixel blocks, and in builds with the display library memory bitmaps over
// them (its 8-bit screen copies from those).
//
// With the display library the bitmap is made with enough extra rows that its pixel block (one
// contiguous allocation whose row pointers run back to back) has at least IMG_SLACK bytes past
// the visible rows; the bitmap's height and clip rectangle are then set to the visible size.
// Without it (the browser build) the block is a plain aligned allocation.
#include "driver/image.h"

#if !BRUM_NO_ALLEGRO
#include <allegro.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if BRUM_NO_ALLEGRO
IndexedImage *img_Create(int width, int height) {
    if (width < 0 || height < 0) return nullptr;
    if ((long long)width * height > 0x40000000LL) return nullptr;
    IndexedImage *image = (IndexedImage *)malloc(sizeof(IndexedImage));
    if (!image) return nullptr;
    size_t bytes = ((size_t)width * height + IMG_SLACK + 63) / 64 * 64;
    image->pixels = (uint8_t *)aligned_alloc(64, bytes);
    if (!image->pixels) {
        free(image);
        return nullptr;
    }
    memset(image->pixels, 0, bytes);
    image->width = width;
    image->height = height;
    image->bitmap = nullptr;
    return image;
}

int img_Destroy(IndexedImage *image) {
    if (!image) return 1;
    free(image->pixels);
    free(image);
    return 1;
}
#else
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

#endif

// The display library's rule: the rectangle is clipped to the source first (moving the
// destination with it), then to the destination. In 64 bits, for any ints. Rows are copied
// with memmove, bottom-up when a copy within one image moves down, so overlaps come out right.
int img_Blit(const IndexedImage *source, IndexedImage *destination, int sourceX, int sourceY,
             int destX, int destY, int width, int height) {
    int64_t sx = sourceX, sy = sourceY, dx = destX, dy = destY, w = width, h = height;
    if (sx >= source->width || sy >= source->height || dx >= destination->width || dy >= destination->height)
        return 1;
    if (sx < 0) w += sx, dx -= sx, sx = 0;
    if (sy < 0) h += sy, dy -= sy, sy = 0;
    if (sx + w > source->width) w = source->width - sx;
    if (sy + h > source->height) h = source->height - sy;
    if (dx < 0) w += dx, sx -= dx, dx = 0;
    if (dy < 0) h += dy, sy -= dy, dy = 0;
    if (dx + w > destination->width) w = destination->width - dx;
    if (dy + h > destination->height) h = destination->height - dy;
    if (w <= 0 || h <= 0) return 1;
    bool upward = source == destination && dy > sy;
    for (int64_t i = 0; i < h; i++) {
        int64_t r = upward ? h - 1 - i : i;
        memmove(destination->pixels + (size_t)(dy + r) * destination->width + dx,
                source->pixels + (size_t)(sy + r) * source->width + sx, (size_t)w);
    }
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
