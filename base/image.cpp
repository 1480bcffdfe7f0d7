// Indexed images: one aligned pixel block each, and the copies between them.
#include "base/image.h"

#include <cstdlib>
#include <cstring>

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
    return image;
}

int img_Destroy(IndexedImage *image) {
    if (!image) return 1;
    free(image->pixels);
    free(image);
    return 1;
}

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

namespace {

enum { SCALE_SPAN = 2048 };  // destination columns whose source columns are worked out at once

// One destination row: out[i] = row[columns[i]], eight pixels gathered into one store.
void ScaleRow(uint8_t *out, const uint8_t *row, const uint32_t *columns, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v = 0;
        for (int j = 0; j < 8; j++) v |= (uint64_t)row[columns[i + j]] << (8 * j);
        memcpy(out + i, &v, 8);  // little-endian: byte j is pixel i + j
    }
    for (; i < n; i++) out[i] = row[columns[i]];
}

}  // namespace

int img_Scale(const IndexedImage *source, IndexedImage *destination) {
    int dw = destination->width, dh = destination->height;
    if (dw <= 0 || dh <= 0) return 1;
    if (source->width <= 0 || source->height <= 0) {
        memset(destination->pixels, 0, (size_t)dw * dh);
        return 1;
    }
    // Destination (x, y) takes source ((int)(x * xRatio), (int)(y * yRatio)), the products in
    // float. The source columns are worked out once per span rather than once per pixel; a
    // destination row whose source row is the previous one's is a copy of it.
    const int sw = source->width, sh = source->height;
    const float xRatio = (float)sw / (float)dw;
    const float yRatio = (float)sh / (float)dh;
    uint32_t columns[SCALE_SPAN];
    for (int x0 = 0; x0 < dw; x0 += SCALE_SPAN) {
        int n = dw - x0 < SCALE_SPAN ? dw - x0 : SCALE_SPAN;
        for (int i = 0; i < n; i++) {
            int sx = (int)((float)(x0 + i) * xRatio);
            columns[i] = (uint32_t)(sx < sw ? sx : sw - 1);  // float rounding never reads past the row
        }
        int previous = -1;
        for (int y = 0; y < dh; y++) {
            int sy = (int)((float)y * yRatio);
            if (sy >= sh) sy = sh - 1;
            uint8_t *out = destination->pixels + (size_t)y * dw + x0;
            if (sy == previous)
                memcpy(out, out - dw, (size_t)n);
            else if (sw == dw && dw <= (1 << 24))  // a ratio of exactly 1: x * 1.0f is x
                memcpy(out, source->pixels + (size_t)sy * sw + x0, (size_t)n);
            else
                ScaleRow(out, source->pixels + (size_t)sy * sw, columns, n);
            previous = sy;
        }
    }
    return 1;
}
