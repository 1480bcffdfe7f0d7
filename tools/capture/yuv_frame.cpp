#include "tools/capture/yuv_frame.h"

#include <cstring>

#include "base/screen_keys.h"
#include "video/frame_convert.h"

namespace {

// Limited-range coefficients in 16.16 fixed point: Y = 16 + 219/255 (Kr R + Kg G + Kb B),
// U = 128 + 224/255 (B - Y') / (2 (1 - Kb)), V = 128 + 224/255 (R - Y') / (2 (1 - Kr)), with
// Kr, Kb = 0.299, 0.114 (BT.601) or 0.2126, 0.0722 (BT.709). Each is rounded, the chroma rows
// nudged to sum to 0 so that greys get 128 exactly.
struct Matrix {
    int y[3], u[3], v[3];
};
const Matrix BT601 = {{16829, 33039, 6416}, {-9714, -19070, 28784}, {28784, -24103, -4681}};
const Matrix BT709 = {{11966, 40254, 4064}, {-6596, -22188, 28784}, {28784, -26145, -2639}};

// The palette's 256 colours in Y, U and V: once per frame, so the planes are table look-ups.
void Table(const uint8_t *palette, const Matrix &m, uint8_t *y, uint8_t *u, uint8_t *v) {
    for (int i = 0; i < 256; i++) {
        int r = cvt_Expand6(palette[i * 3]), g = cvt_Expand6(palette[i * 3 + 1]), b = cvt_Expand6(palette[i * 3 + 2]);
        y[i] = (uint8_t)(16 + ((m.y[0] * r + m.y[1] * g + m.y[2] * b + 32768) >> 16));
        u[i] = (uint8_t)(128 + ((m.u[0] * r + m.u[1] * g + m.u[2] * b + 32768) >> 16));
        v[i] = (uint8_t)(128 + ((m.v[0] * r + m.v[1] * g + m.v[2] * b + 32768) >> 16));
    }
}

// One plane from a table: every source pixel becomes F x F samples, out at the picture's top
// left in a plane stride bytes wide. A row is made once and copied F - 1 times.
template <int F>
void Plane(const uint8_t *indices, const uint8_t *table, uint8_t *out, size_t stride) {
    const size_t width = (size_t)SCREEN_WIDTH * F;
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        const uint8_t *row = indices + y * SCREEN_WIDTH;
        uint8_t *o = out + (size_t)y * F * stride;
        for (int x = 0; x < SCREEN_WIDTH; x++) memset(o + x * F, table[row[x]], F);  // F constant: one store
        for (int k = 1; k < F; k++) memcpy(o + k * stride, o, width);
    }
}

void Plane(const uint8_t *indices, const uint8_t *table, int factor, uint8_t *out, size_t stride) {
    if (factor == 1) Plane<1>(indices, table, out, stride);
    if (factor == 2) Plane<2>(indices, table, out, stride);
    if (factor == 4) Plane<4>(indices, table, out, stride);
}

// A half-resolution chroma plane at factor 1: the rounded mean of each 2 x 2 block.
void HalfPlane(const uint8_t *indices, const uint8_t *table, uint8_t *out, size_t stride) {
    for (int y = 0; y < SCREEN_HEIGHT; y += 2, out += stride) {
        const uint8_t *a = indices + y * SCREEN_WIDTH, *b = a + SCREEN_WIDTH;
        for (int x = 0; x < SCREEN_WIDTH; x += 2)
            out[x / 2] = (uint8_t)((table[a[x]] + table[a[x + 1]] + table[b[x]] + table[b[x + 1]] + 2) >> 2);
    }
}

int PictureWidth(YuvLayout layout) { return SCREEN_WIDTH * layout.scale; }
int PictureHeight(YuvLayout layout) { return SCREEN_HEIGHT * layout.scale; }

// The chroma planes' subsampling: 1 for 4:4:4, 2 for 4:2:0.
int ChromaStep(YuvLayout layout) { return layout.fullChroma ? 1 : 2; }

}  // namespace

const char *yuv_Check(YuvLayout layout) {
    if (layout.scale != 1 && layout.scale != 2 && layout.scale != 4) return "the scale must be 1, 2 or 4";
    if (layout.matrix != YUV_BT601 && layout.matrix != YUV_BT709) return "unknown colour matrix";
    int w = yuv_Width(layout), h = yuv_Height(layout);
    if (w < PictureWidth(layout) || h < PictureHeight(layout)) return "the canvas is smaller than the picture";
    if (w > YUV_MAX_WIDTH || h > YUV_MAX_HEIGHT) return "the canvas is larger than 7680 x 4320";
    // 4:2:0 shares one chroma sample among 2 x 2 luma samples: the frame and the picture's place
    // in it must be even, or the picture's colours would straddle chroma blocks.
    if (!layout.fullChroma && (w % 2 || h % 2 || yuv_Left(layout) % 2 || yuv_Top(layout) % 2))
        return "4:2:0 needs an even canvas and even offsets";
    return nullptr;
}

int yuv_Width(YuvLayout layout) { return layout.canvasWidth > 0 ? layout.canvasWidth : PictureWidth(layout); }
int yuv_Height(YuvLayout layout) { return layout.canvasHeight > 0 ? layout.canvasHeight : PictureHeight(layout); }
int yuv_Left(YuvLayout layout) { return (yuv_Width(layout) - PictureWidth(layout)) / 2; }
int yuv_Top(YuvLayout layout) { return (yuv_Height(layout) - PictureHeight(layout)) / 2; }

size_t yuv_FrameBytes(YuvLayout layout) {
    size_t luma = (size_t)yuv_Width(layout) * yuv_Height(layout);
    int c = ChromaStep(layout);
    return luma + 2 * (luma / (size_t)(c * c));
}

void yuv_FillBlack(YuvLayout layout, uint8_t *out) {
    size_t luma = (size_t)yuv_Width(layout) * yuv_Height(layout);
    memset(out, 16, luma);
    memset(out + luma, 128, yuv_FrameBytes(layout) - luma);
}

void yuv_Convert(const uint8_t *indices, const uint8_t *palette768, YuvLayout layout, uint8_t *out) {
    uint8_t y[256], u[256], v[256];
    Table(palette768, layout.matrix == YUV_BT709 ? BT709 : BT601, y, u, v);
    const size_t width = (size_t)yuv_Width(layout), luma = width * yuv_Height(layout);
    const int c = ChromaStep(layout);
    const size_t cWidth = width / c, chroma = luma / (size_t)(c * c);
    uint8_t *cb = out + luma + (size_t)(yuv_Top(layout) / c) * cWidth + yuv_Left(layout) / c;
    uint8_t *cr = cb + chroma;
    Plane(indices, y, layout.scale, out + (size_t)yuv_Top(layout) * width + yuv_Left(layout), width);
    if (layout.fullChroma || layout.scale > 1) {  // whole samples per source pixel
        Plane(indices, u, layout.scale / c, cb, cWidth);
        Plane(indices, v, layout.scale / c, cr, cWidth);
    } else {
        HalfPlane(indices, u, cb, cWidth);
        HalfPlane(indices, v, cr, cWidth);
    }
}
