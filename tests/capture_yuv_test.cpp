// Frames as planar YUV for the encoder: the BT.601 limited-range values of known colours, every
// layout against a plain per-pixel reference (scaling repeats pixels, 4:2:0 averages 2 x 2).
#include <gtest/gtest.h>

#include <vector>

#include "tools/capture/yuv_frame.h"
#include "video/frame_convert.h"

namespace {

const int W = 640, H = 480;

struct Yuv {
    int y, u, v;
};

// The reference: the real-valued BT.601 formulas, rounded.
Yuv Reference(int r, int g, int b) {
    double y = 16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256;
    double u = 128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256;
    double v = 128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256;
    return {(int)(y + 0.5), (int)(u + 0.5), (int)(v + 0.5)};
}

TEST(CaptureYuv, KnownColoursAndEveryLayoutAgainstTheReference) {
    std::vector<uint8_t> palette(768), indices(W * H);
    for (int i = 0; i < 256; i++)
        palette[i * 3] = (uint8_t)(i & 63), palette[i * 3 + 1] = (uint8_t)((i * 5) & 63),
                  palette[i * 3 + 2] = (uint8_t)((i * 11) & 63);
    palette[0] = palette[1] = palette[2] = 0;           // black
    palette[3] = palette[4] = palette[5] = 63;          // white
    palette[6] = 63, palette[7] = palette[8] = 0;       // red
    for (int i = 0; i < W * H; i++) indices[i] = (uint8_t)((i * 7 + i / W) % 256);
    indices[0] = 0, indices[1] = 1, indices[2] = 2;

    struct Layout { YuvLayout layout; const char *why; } layouts[] = {
        {{1, true}, "4:4:4"}, {{1, false}, "4:2:0"}, {{2, false}, "doubled 4:2:0"}, {{2, true}, "doubled 4:4:4"}};
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.why);
        const int s = l.layout.scale, w = W * s, h = H * s;
        ASSERT_EQ(yuv_Width(l.layout), w);
        ASSERT_EQ(yuv_Height(l.layout), h);
        std::vector<uint8_t> out(yuv_FrameBytes(l.layout));
        yuv_Convert(indices.data(), palette.data(), l.layout, out.data());
        auto colour = [&](int x, int y) {  // of the output pixel (x, y)
            int i = indices[(y / s) * W + x / s];
            return Reference(cvt_Expand6(palette[i * 3]), cvt_Expand6(palette[i * 3 + 1]),
                             cvt_Expand6(palette[i * 3 + 2]));
        };
        const size_t luma = (size_t)w * h;
        const int cw = l.layout.fullChroma ? w : w / 2, ch = l.layout.fullChroma ? h : h / 2;
        int worst = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) worst = std::max(worst, std::abs(out[(size_t)y * w + x] - colour(x, y).y));
        for (int y = 0; y < ch; y++)
            for (int x = 0; x < cw; x++) {
                int f = l.layout.fullChroma ? 1 : 2, u = 0, v = 0;
                for (int dy = 0; dy < f; dy++)
                    for (int dx = 0; dx < f; dx++) u += colour(x * f + dx, y * f + dy).u, v += colour(x * f + dx, y * f + dy).v;
                u = (u + f * f / 2) / (f * f), v = (v + f * f / 2) / (f * f);
                worst = std::max(worst, std::abs(out[luma + (size_t)y * cw + x] - u));
                worst = std::max(worst, std::abs(out[luma + (size_t)cw * ch + (size_t)y * cw + x] - v));
            }
        EXPECT_LE(worst, 1);  // integer arithmetic against the real-valued formulas
    }
    // Black, white and red, exactly as the limited range has them.
    std::vector<uint8_t> out(yuv_FrameBytes({1, true}));
    yuv_Convert(indices.data(), palette.data(), {1, true}, out.data());
    const size_t plane = (size_t)W * H;
    const int expected[3][3] = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240}};
    for (int p = 0; p < 3; p++)
        for (int c = 0; c < 3; c++) EXPECT_EQ(out[c * plane + p], expected[p][c]) << p << "," << c;
}

}  // namespace
