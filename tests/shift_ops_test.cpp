// Shift: rotated rows and half-columns, offsets negative and beyond the size, against the
// per-pixel reference; images smaller than the request are never left.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "streams/shift_ops.h"
#include "support/stream_reference.h"

namespace {

// Runs shf_Apply on flat byte buffers and compares the result with rows written out by hand or
// with ref_Shift on a copy of the same input. After w and h the offsets come as x1, x2, y1, y2:
// type 0 turns rows by the x pair, type 1 turns half-columns by the y pair.
std::vector<uint8_t> Row(const std::vector<uint8_t> &image, int y, int w) {
    return std::vector<uint8_t>(image.begin() + y * w, image.begin() + (y + 1) * w);
}

TEST(ShiftOps, HorizontalOffsetsWrap) {
    // Pixel x comes from (x + x1) mod 10: 13 leaves 3, and -3 becomes 7, so that row starts at 7.
    struct { const char *why; int x1; std::vector<uint8_t> expect; } cases[] = {
        {"3 left", 3, {3, 4, 5, 6, 7, 8, 9, 0, 1, 2}},
        {"13 is 3", 13, {3, 4, 5, 6, 7, 8, 9, 0, 1, 2}},
        {"-3 counts from the other end", -3, {7, 8, 9, 0, 1, 2, 3, 4, 5, 6}},
        {"0 copies", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (auto &c : cases) {
        std::vector<uint8_t> tex(20 + 64), in(20 + 64, 77);
        for (int i = 0; i < 20; i++) tex[i] = (uint8_t)(i % 10);
        shf_Apply(0, in.data(), 20, tex.data(), 20, 10, 2, c.x1, 0, 0, 0);
        EXPECT_EQ(Row(in, 0, 10), c.expect) << c.why;
        // Row 1 is the lower half, which follows x2 = 0, so x1 must not move it.
        EXPECT_EQ(Row(in, 1, 10), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << c.why;
    }
}

TEST(ShiftOps, VerticalHalvesTakeTheirOwnRows) {
    std::vector<uint8_t> tex(16 + 64), in(16 + 64);
    for (int i = 0; i < 16; i++) tex[i] = (uint8_t)(i / 4);  // row number
    // y1 = 1 moves the left two columns up: row 0 shows 1 and row 3 wraps to 0. y2 = 0 leaves the
    // right two in place.
    shf_Apply(1, in.data(), 16, tex.data(), 16, 4, 4, 0, 0, 1, 0);
    EXPECT_EQ(std::vector<uint8_t>(in.begin(), in.begin() + 16),
              (std::vector<uint8_t>{1, 1, 0, 0, 2, 2, 1, 1, 3, 3, 2, 2, 0, 0, 3, 3}));
}

TEST(ShiftOps, OddWidthKeepsTheLastColumn) {
    std::vector<uint8_t> tex(15 + 64, 1), in(15 + 64, 9);
    shf_Apply(1, in.data(), 15, tex.data(), 15, 5, 3, 0, 0, 0, 0);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 4; x++) EXPECT_EQ(in[x + y * 5], 1);
        // Each half is 5 / 2 = 2 columns wide, so column 4 belongs to neither.
        EXPECT_EQ(in[4 + y * 5], 9);
    }
}

TEST(ShiftOps, EmptySizesDoNothing) {
    std::vector<uint8_t> tex(64, 1), in(64, 9);
    shf_Apply(0, in.data(), 0, tex.data(), 0, 0, 5, 3, 3, 3, 3);
    shf_Apply(1, in.data(), 0, tex.data(), 0, 5, 0, 3, 3, 3, 3);
    EXPECT_EQ(in, std::vector<uint8_t>(64, 9));
}

TEST(ShiftOps, MatchTheReference) {
    const int sizes[][2] = {{1, 1}, {2, 3}, {5, 5}, {10, 4}, {17, 9}, {64, 48}, {33, 7}};
    const int offsets[] = {0, 1, -1, 7, -13, 100, INT_MIN, INT_MAX};
    std::mt19937 random(9);
    for (int type : {0, 1, 2})
        for (auto &size : sizes)
            for (int a : offsets)
                for (int b : {0, 3, -5}) {
                    int w = size[0], h = size[1];
                    std::vector<uint8_t> tex(w * h + 64), in(w * h + 64);
                    for (auto &p : tex) p = (uint8_t)random();
                    for (auto &p : in) p = (uint8_t)random();
                    // Copied before shf_Apply changes in. The 64 spare bytes are compared too, so
                    // a write past the picture fails.
                    std::vector<uint8_t> expect = in;
                    ref_Shift(type, expect.data(), tex.data(), w, h, a, b, b, a);
                    shf_Apply(type, in.data(), w * h, tex.data(), w * h, w, h, a, b, b, a);
                    ASSERT_EQ(in, expect) << type << " " << w << "x" << h << " " << a << " " << b;
                }
}

TEST(ShiftOps, SmallerImagesAreNeverLeft) {
    // Both blocks shorter than w x h: only bytes inside them are read or written.
    std::vector<uint8_t> tex(40, 5), in(40, 9);
    // The lengths say 10 and 7 bytes, but the vectors hold 40, so a stray write lands on a 9 and
    // is seen.
    shf_Apply(0, in.data(), 10, tex.data(), 7, 10, 4, 3, 3, 0, 0);
    for (int i = 10; i < 40; i++) ASSERT_EQ(in[i], 9) << i;
    shf_Apply(1, in.data(), 10, tex.data(), 7, 10, 4, 0, 0, 3, 1);
    for (int i = 10; i < 40; i++) ASSERT_EQ(in[i], 9) << i;
}

}  // namespace
