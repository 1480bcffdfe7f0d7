// The screen's true-colour conversion: the 6-to-8-bit expansion and the fast lookup against a
// per-pixel reference, over row lengths around the eight-pixel step and padded output rows.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "video/frame_convert.h"

namespace {

TEST(FrameConvert, ExpandsSixBitComponentsToFullRange) {
    struct Case { uint8_t in, out; } cases[] = {{0, 0}, {1, 4}, {32, 129}, {62, 250}, {63, 255}, {64 + 63, 255}};
    for (const Case &c : cases) EXPECT_EQ(cvt_Expand6(c.in), c.out) << (int)c.in;
    uint8_t rgb[768] = {};
    rgb[3 * 7] = 63, rgb[3 * 7 + 1] = 32, rgb[3 * 7 + 2] = 1;
    uint32_t table[256];
    cvt_Table(rgb, table);
    EXPECT_EQ(table[7], 0xFFFF8104u);
    EXPECT_EQ(table[0], 0xFF000000u);  // opaque black
    cvt_TableRgba(rgb, table);  // the same colour as the bytes R, G, B, A
    const uint8_t *bytes = (const uint8_t *)&table[7];
    EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{255, 129, 4, 255}));
}

TEST(FrameConvert, LookupMatchesThePlainLoop) {
    std::mt19937 random(3);
    uint32_t table[256];
    for (uint32_t &t : table) t = random();
    for (int width : {1, 7, 8, 9, 15, 16, 17, 640}) {
        for (int padding : {0, 12}) {
            const int height = 5;
            std::vector<uint8_t> indices((size_t)width * height);
            for (uint8_t &i : indices) i = (uint8_t)random();
            size_t pitch = (size_t)width * 4 + (size_t)padding;
            std::vector<uint8_t> out(pitch * height, 0xAB);
            cvt_Frame(indices.data(), width, height, table, out.data(), pitch);
            for (int y = 0; y < height; y++) {
                const uint32_t *row = (const uint32_t *)(out.data() + pitch * y);
                for (int x = 0; x < width; x++)
                    ASSERT_EQ(row[x], table[indices[(size_t)y * width + x]]) << width << " " << x << "," << y;
                for (int p = 0; p < padding; p++)  // the row's padding is never written
                    ASSERT_EQ(out[pitch * y + (size_t)width * 4 + p], 0xAB);
            }
        }
    }
}

}  // namespace
