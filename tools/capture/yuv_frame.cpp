#include "tools/capture/yuv_frame.h"

#include <cstring>

#include "base/screen_keys.h"
#include "video/frame_convert.h"

namespace {


// BT.601 in the limited range, Y = 16 + (65.738 R + 129.057 G + 25.064 B) / 256 and so on,
// with the coefficients in 16.16 fixed point and rounded (the chroma rows sum to 0, so greys
// get 128 exactly).
void Table(const uint8_t *palette, uint8_t *y, uint8_t *u, uint8_t *v) {
    for (int i = 0; i < 256; i++) {
        int r = cvt_Expand6(palette[i * 3]), g = cvt_Expand6(palette[i * 3 + 1]), b = cvt_Expand6(palette[i * 3 + 2]);
        y[i] = (uint8_t)(16 + ((16829 * r + 33039 * g + 6416 * b + 32768) >> 16));
        u[i] = (uint8_t)(128 + ((-9714 * r - 19070 * g + 28784 * b + 32768) >> 16));
        v[i] = (uint8_t)(128 + ((28784 * r - 24103 * g - 4681 * b + 32768) >> 16));
    }
}

// One plane from a table: every source pixel becomes scale x scale samples.
void Plane(const uint8_t *indices, const uint8_t *table, int scale, uint8_t *out) {
    if (scale == 1) {
        for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i++) out[i] = table[indices[i]];
        return;
    }
    const int width = SCREEN_WIDTH * 2;
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        const uint8_t *row = indices + y * SCREEN_WIDTH;
        uint8_t *o = out + (size_t)y * 2 * width;
        for (int x = 0; x < SCREEN_WIDTH; x++) o[2 * x] = o[2 * x + 1] = table[row[x]];
        memcpy(o + width, o, width);
    }
}

// A half-resolution chroma plane at factor 1: the rounded mean of each 2 x 2 block.
void HalfPlane(const uint8_t *indices, const uint8_t *table, uint8_t *out) {
    for (int y = 0; y < SCREEN_HEIGHT; y += 2) {
        const uint8_t *a = indices + y * SCREEN_WIDTH, *b = a + SCREEN_WIDTH;
        for (int x = 0; x < SCREEN_WIDTH; x += 2)
            *out++ = (uint8_t)((table[a[x]] + table[a[x + 1]] + table[b[x]] + table[b[x + 1]] + 2) >> 2);
    }
}

}  // namespace

int yuv_Width(YuvLayout layout) { return SCREEN_WIDTH * layout.scale; }
int yuv_Height(YuvLayout layout) { return SCREEN_HEIGHT * layout.scale; }

size_t yuv_FrameBytes(YuvLayout layout) {
    size_t luma = (size_t)yuv_Width(layout) * yuv_Height(layout);
    return luma + 2 * (layout.fullChroma ? luma : luma / 4);
}

void yuv_Convert(const uint8_t *indices, const uint8_t *palette768, YuvLayout layout, uint8_t *out) {
    uint8_t y[256], u[256], v[256];
    Table(palette768, y, u, v);
    size_t luma = (size_t)yuv_Width(layout) * yuv_Height(layout);
    Plane(indices, y, layout.scale, out);
    uint8_t *cb = out + luma;
    if (layout.fullChroma) {
        Plane(indices, u, layout.scale, cb);
        Plane(indices, v, layout.scale, cb + luma);
    } else if (layout.scale == 2) {  // one chroma sample per source pixel
        Plane(indices, u, 1, cb);
        Plane(indices, v, 1, cb + luma / 4);
    } else {
        HalfPlane(indices, u, cb);
        HalfPlane(indices, v, cb + luma / 4);
    }
}
