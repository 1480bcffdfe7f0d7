// Frames as planar YUV for the encoder: every layout against a plain per-sample reference
// (the real-valued BT.601 or BT.709 formulas; scaling repeats pixels, 4:2:0 at factor 1
// averages 2 x 2, a canvas stays black around the centred picture), known colours exactly,
// and the layouts the converter must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tools/capture/yuv_frame.h"
#include "video/frame_convert.h"

namespace {

const int W = 640, H = 480;

struct Yuv {
    int y, u, v;
};

// The limited-range formulas with the matrix's Kr and Kb, rounded.
Yuv Reference(YuvMatrix matrix, int r, int g, int b) {
    double kr = matrix == YUV_BT709 ? 0.2126 : 0.299, kb = matrix == YUV_BT709 ? 0.0722 : 0.114;
    double luma = kr * r + (1 - kr - kb) * g + kb * b;  // 0..255
    double y = 16 + 219 * luma / 255;
    double u = 128 + 224 * (b - luma) / (255 * 2 * (1 - kb));
    double v = 128 + 224 * (r - luma) / (255 * 2 * (1 - kr));
    return {(int)(y + 0.5), (int)(u + 0.5), (int)(v + 0.5)};
}

// A palette and a picture that change with seed, so two frames through one buffer differ.
void Frame(int seed, std::vector<uint8_t> *palette, std::vector<uint8_t> *indices) {
    palette->resize(768);
    indices->resize(W * H);
    for (int i = 0; i < 256; i++) {
        (*palette)[i * 3] = (uint8_t)((i + seed) & 63);
        (*palette)[i * 3 + 1] = (uint8_t)((i * 5 + seed * 3) & 63);
        (*palette)[i * 3 + 2] = (uint8_t)((i * 11 + seed * 7) & 63);
    }
    for (int i = 0; i < W * H; i++) (*indices)[i] = (uint8_t)((i * 7 + i / W + seed * 13) % 256);
}

TEST(CaptureYuv, EveryLayoutAgainstTheReference) {
    struct Case {
        YuvLayout layout;
        int width, height, left, top;
        const char *why;
    } cases[] = {
        {{1, true}, 640, 480, 0, 0, "4:4:4"},
        {{1, false}, 640, 480, 0, 0, "4:2:0"},
        {{2, false}, 1280, 960, 0, 0, "doubled 4:2:0"},
        {{2, true}, 1280, 960, 0, 0, "doubled 4:4:4"},
        {YUV_UPLOAD, 3840, 2160, 640, 120, "upload: x4 in UHD, BT.709"},
        {{1, false, YUV_BT709, 1280, 720}, 1280, 720, 320, 120, "4:2:0 averaged, on a canvas"},
        {{4, true, YUV_BT601, 2564, 1924}, 2564, 1924, 2, 2, "x4 4:4:4 on a canvas"},
    };
    for (const Case &c : cases) {
        const YuvLayout &l = c.layout;
        SCOPED_TRACE(c.why);
        ASSERT_EQ(yuv_Check(l), nullptr);
        ASSERT_EQ(yuv_Width(l), c.width);
        ASSERT_EQ(yuv_Height(l), c.height);
        ASSERT_EQ(yuv_Left(l), c.left);
        ASSERT_EQ(yuv_Top(l), c.top);
        const int s = l.scale, f = l.fullChroma ? 1 : 2;  // f: luma samples per chroma sample across
        const int cw = c.width / f, ch = c.height / f;
        const size_t luma = (size_t)c.width * c.height, chroma = (size_t)cw * ch;
        ASSERT_EQ(yuv_FrameBytes(l), luma + 2 * chroma);
        // One buffer for two frames, blackened once, as the video writer uses it: the border
        // must stay black and nothing of the first frame may remain.
        std::vector<uint8_t> out(yuv_FrameBytes(l)), palette, indices;
        yuv_FillBlack(l, out.data());
        for (int seed = 0; seed < 2; seed++) {
            Frame(seed, &palette, &indices);
            yuv_Convert(indices.data(), palette.data(), l, out.data());
            Yuv table[256];
            for (int i = 0; i < 256; i++)
                table[i] = Reference(l.matrix, cvt_Expand6(palette[i * 3]), cvt_Expand6(palette[i * 3 + 1]),
                                     cvt_Expand6(palette[i * 3 + 2]));
            // The source pixel under the luma sample (x, y), or -1 on the border.
            auto source = [&](int x, int y) {
                x -= c.left, y -= c.top;
                return x < 0 || y < 0 || x >= W * s || y >= H * s ? -1 : indices[(y / s) * W + x / s];
            };
            int worst = 0, border = 0, unequalBlocks = 0;
            for (int y = 0; y < c.height; y++)
                for (int x = 0; x < c.width; x++) {
                    int i = source(x, y), got = out[(size_t)y * c.width + x];
                    if (i < 0) {
                        border += got != 16;
                        continue;
                    }
                    worst = std::max(worst, std::abs(got - table[i].y));
                    // Every sample of a pixel's s x s block is the very same value.
                    int bx = x - (x - c.left) % s, by = y - (y - c.top) % s;
                    unequalBlocks += got != out[(size_t)by * c.width + bx];
                }
            for (int y = 0; y < ch; y++)
                for (int x = 0; x < cw; x++) {
                    int u = 0, v = 0, n = 0;
                    for (int dy = 0; dy < f; dy++)
                        for (int dx = 0; dx < f; dx++) {
                            int i = source(x * f + dx, y * f + dy);
                            if (i >= 0) u += table[i].u, v += table[i].v, n++;
                        }
                    int gotU = out[luma + (size_t)y * cw + x], gotV = out[luma + chroma + (size_t)y * cw + x];
                    if (n == 0) {
                        border += (gotU != 128) + (gotV != 128);
                        continue;
                    }
                    ASSERT_EQ(n, f * f) << "a chroma sample straddles the picture's edge at " << x << "," << y;
                    worst = std::max(worst, std::abs(gotU - (u + n / 2) / n));
                    worst = std::max(worst, std::abs(gotV - (v + n / 2) / n));
                }
            EXPECT_LE(worst, 1) << "frame " << seed;  // integer arithmetic against the real formulas
            EXPECT_EQ(border, 0) << "frame " << seed << ": border samples not black";
            EXPECT_EQ(unequalBlocks, 0) << "frame " << seed;
        }
    }
}

// The primaries and greys exactly as the limited range has them (the published colour-bar values).
TEST(CaptureYuv, KnownColoursExactly) {
    struct Case {
        YuvMatrix matrix;
        uint8_t r, g, b;  // 0..63
        Yuv want;
        const char *name;
    } cases[] = {
        {YUV_BT601, 0, 0, 0, {16, 128, 128}, "BT.601 black"},
        {YUV_BT601, 63, 63, 63, {235, 128, 128}, "BT.601 white"},
        {YUV_BT601, 63, 0, 0, {81, 90, 240}, "BT.601 red"},
        {YUV_BT709, 0, 0, 0, {16, 128, 128}, "BT.709 black"},
        {YUV_BT709, 63, 63, 63, {235, 128, 128}, "BT.709 white"},
        {YUV_BT709, 63, 0, 0, {63, 102, 240}, "BT.709 red"},
        {YUV_BT709, 0, 63, 0, {173, 42, 26}, "BT.709 green"},
        {YUV_BT709, 0, 0, 63, {32, 240, 118}, "BT.709 blue"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const YuvLayout l = c.matrix == YUV_BT709 ? YUV_UPLOAD : YuvLayout{1, true};
        std::vector<uint8_t> palette(768, 0), indices(W * H, 1), out(yuv_FrameBytes(l));
        palette[3] = c.r, palette[4] = c.g, palette[5] = c.b;
        yuv_FillBlack(l, out.data());
        yuv_Convert(indices.data(), palette.data(), l, out.data());
        const size_t luma = (size_t)yuv_Width(l) * yuv_Height(l);
        const int f = l.fullChroma ? 1 : 2, cw = yuv_Width(l) / f;
        const size_t chroma = luma / (size_t)(f * f);
        // The picture's middle, well inside any border.
        const int x = yuv_Width(l) / 2, y = yuv_Height(l) / 2;
        EXPECT_EQ(out[(size_t)y * yuv_Width(l) + x], c.want.y);
        EXPECT_EQ(out[luma + (size_t)(y / f) * cw + x / f], c.want.u);
        EXPECT_EQ(out[luma + chroma + (size_t)(y / f) * cw + x / f], c.want.v);
    }
}

// Layouts whose picture would not fit, or whose 4:2:0 chroma blocks would straddle pixels.
TEST(CaptureYuv, LayoutsTheConverterCannotMakeAreRefused) {
    struct Case {
        YuvLayout layout;
        const char *why;
    } cases[] = {
        {{3, true}, "scale 3"},
        {{0, true}, "scale 0"},
        {{4, false, YUV_BT709, 3840, 1900}, "canvas lower than the picture"},
        {{4, false, YUV_BT709, 2000, 2160}, "canvas narrower than the picture"},
        {{4, false, YUV_BT709, 3842, 2160}, "4:2:0 with an odd left offset (641)"},
        {{4, false, YUV_BT709, 3841, 2161}, "4:2:0 with an odd canvas"},
        {{4, true, YUV_BT709, 7682, 4320}, "wider than 8K"},
    };
    for (const Case &c : cases) EXPECT_NE(yuv_Check(c.layout), nullptr) << c.why;
}

}  // namespace
