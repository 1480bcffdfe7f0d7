// The 3D filler's building blocks that have a portable and an SSE2 form, both checked on every
// machine: the float truncation against num_Trunc at the edges of the int range and on random
// bit patterns, and the texel run (the portable loop is the filler's original) on runs of every
// length, coordinates that wrap, transparent texels and shades that saturate.
#include "intro3d/texel_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "base/number.h"
#include "intro3d/float_trunc.h"

namespace {

float FromBits(uint32_t bits) {
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(FloatTruncTest, AgreesWithNumTrunc) {
    const float cases[] = {
        0.0f,
        -0.0f,
        0.99f,
        -0.99f,
        1.5f,
        -1.5f,
        65535.9f,
        -65536.5f,
        2147483520.0f,   // the largest float below 2^31
        2147483648.0f,   // 2^31: saturates
        -2147483648.0f,  // -2^31: exact
        -2147483904.0f,  // the float below -2^31: saturates
        1e30f,
        -1e30f,
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN(),
        FromBits(0x7F800001u),  // a signalling NaN
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(),
    };
    for (float f : cases) {
        SCOPED_TRACE(f);
        EXPECT_EQ(flt_TruncPlain(f), num_Trunc(f));
        EXPECT_EQ(flt_Trunc(f), num_Trunc(f));
#if defined(__SSE2__)
        EXPECT_EQ(flt_TruncSse2(f), num_Trunc(f));
#endif
    }
    std::mt19937 random(7);
    for (int i = 0; i < 200000; i++) {
        float f = FromBits((uint32_t)random());
        int expect = num_Trunc(f);
        ASSERT_EQ(flt_TruncPlain(f), expect) << f;
        ASSERT_EQ(flt_Trunc(f), expect) << f;
    }
}

// Texels 1 ... 255 with a grid of transparent ones, different in every row and column.
std::vector<uint8_t> Texture() {
    std::vector<uint8_t> t(256 * 256);
    for (int r = 0; r < 256; r++)
        for (int c = 0; c < 256; c++)
            t[r * 256 + c] = (r % 7 == 3 || c % 5 == 1) ? 0 : (uint8_t)((r * 37 + c * 11) % 255 + 1);
    return t;
}

struct TexelRun {
    int n;
    uint32_t u, v, du, dv;
    uint8_t shade;
};

// The run drawn by plot into a row of sentinel bytes with room on both sides; every byte of the
// row is compared, so a write before the first pixel or past the n-th shows.
template <typename Plot>
std::vector<uint8_t> Drawn(Plot plot, const TexelRun &r, const std::vector<uint8_t> &texture) {
    std::vector<uint8_t> row(48, 0xA5);
    plot(row.data() + 16, r.n, r.u, r.v, r.du, r.dv, texture.data(), r.shade);
    return row;
}

TEST(TexelRunTest, PortableAndSse2RunsDrawTheSame) {
    const std::vector<uint8_t> texture = Texture();
    const TexelRun cases[] = {
        {1, 0, 0, 0, 0, 0},
        {16, 0x00010000u, 0x00010000u, 0x00010000u, 0, 0},              // along a row, one texel a pixel
        {16, 0, 0x00030000u, 0, 0x00010000u, 40},                       // down a column
        {16, 0xFFFF0000u, 0xFFF00000u, 0x00008000u, 0x00024000u, 200},  // wrapping past 2^32
        {9, 0x12345678u, 0x9ABCDEF0u, 0xFFFF1234u, 0xFFF0ABCDu, 255},   // negative steps
        {8, 0x7FFFFFFFu, 0x80000000u, 0x80000000u, 0x7FFFFFFFu, 128},
        {15, 0x00FF0000u, 0x00FF0000u, 0x00010000u, 0x00010000u, 1},  // the index wraps at 255
    };
    for (const TexelRun &r : cases) {
        SCOPED_TRACE(r.n);
        std::vector<uint8_t> plain = Drawn(trn_PlotPlain, r, texture);
        EXPECT_EQ(Drawn(trn_Plot, r, texture), plain);
#if defined(__SSE2__)
        EXPECT_EQ(Drawn(trn_PlotSse2, r, texture), plain);
#endif
    }
    std::mt19937 random(11);
    for (int i = 0; i < 20000; i++) {
        TexelRun r{1 + (int)(random() % TRN_MAX),
                   (uint32_t)random(),
                   (uint32_t)random(),
                   (uint32_t)random() >> (random() % 16),
                   (uint32_t)random() >> (random() % 16),
                   (uint8_t)random()};
        std::vector<uint8_t> plain = Drawn(trn_PlotPlain, r, texture);
        ASSERT_EQ(Drawn(trn_Plot, r, texture), plain) << i;
#if defined(__SSE2__)
        ASSERT_EQ(Drawn(trn_PlotSse2, r, texture), plain) << i;
#endif
    }
}

TEST(TexelRunTest, TransparentTexelsKeepThePixelAndShadeStopsAtBlack) {
    std::vector<uint8_t> texture(256 * 256, 0);
    texture[0x0000] = 30;   // u = 0, v = 0
    texture[0x0001] = 200;  // u = 1
    texture[0x0100] = 0;    // v = 1: transparent
    struct Case {
        uint32_t u, v;
        uint8_t shade;
        uint8_t expect;
    } cases[] = {
        {0, 0, 10, 20},        {0, 0, 30, 0},         {0, 0, 31, 0},  // below black: 0, not wrapped
        {0x10000, 0, 50, 150}, {0, 0x10000, 0, 0x77},                 // transparent: the old pixel stays
    };
    for (const Case &c : cases) {
        for (auto plot : {trn_PlotPlain, trn_Plot}) {
            uint8_t row[32];
            memset(row, 0x77, sizeof row);
            plot(row, 1, c.u, c.v, 0, 0, texture.data(), c.shade);
            EXPECT_EQ(row[0], c.expect) << c.u << " " << c.v << " " << (int)c.shade;
            EXPECT_EQ(row[1], 0x77);
        }
    }
}

}  // namespace
