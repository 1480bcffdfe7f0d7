// Mixer operations: exact results of single pixels, and every operation against the plain
// per-pixel reference over sizes that exercise the vector lanes, their tails and the edges.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "streams/mixer_ops.h"
#include "support/stream_reference.h"

namespace {

const int SLACK = 64;

struct Planes {
    int w, h;
    std::vector<uint8_t> in, tex, bump;
    Planes(int w, int h) : w(w), h(h), in(w * h + SLACK), tex(w * h + SLACK), bump(w * h + SLACK) {}
    int Apply(int op, int k) {
        return mix_Apply(op, {in.data(), w}, {tex.data(), w}, {bump.data(), w}, w, h, k);
    }
};

struct PixelCase {
    const char *why;
    int op, k, i, t, expect;
};

TEST(MixerOps, PixelResultsOfTheTable) {
    const PixelCase cases[] = {
        {"add clamps at 255", 3, 256, 200, 100, 255},
        {"add half of tex", 3, 128, 10, 100, 60},
        {"add with negative strength wraps", 3, -256, 10, 100, 166},
        {"add masked is add where tex is set", 8, 128, 10, 100, 60},
        {"add masked keeps in where tex is 0", 8, 256, 77, 0, 77},
        {"blend k=64 toward tex 0", 4, 64, 200, 0, 50},
        {"blend k=64 from 0 toward in", 4, 64, 0, 200, 150},
        {"blend k=256 keeps in", 4, 256, 33, 200, 33},
        {"blend k=0 gives tex", 4, 0, 33, 200, 200},
        {"blend k=0 gives tex even when 0", 4, 0, 33, 0, 0},
        {"blend masked keeps in where tex is 0", 9, 0, 33, 0, 33},
        {"blend masked blends where tex is set", 9, 64, 0, 200, 150},
        {"blend wraps modulo 256", 4, 1000, 255, 0, (int)((255 * 1000 >> 8) & 255)},
        {"over takes tex", 5, 0, 9, 4, 4},
        {"over: 0 is transparent", 5, 0, 9, 0, 9},
        {"multiply 255 by 255", 6, 0, 255, 255, 254},
        {"multiply by 0", 6, 0, 255, 0, 0},
        {"clear", 7, 0, 99, 1, 0},
        {"copy", 2, 0, 99, 1, 1},
        {"invert 0", 12, 0, 0, 5, 255},
        {"invert 200", 12, 0, 200, 5, 55},
        {"subtract clamps at 0", 17, 256, 10, 100, 0},
        {"subtract half of tex", 17, 128, 100, 100, 50},
        {"subtract with negative strength wraps", 17, -256, 250, 100, 94},
        {"add with huge strength", 3, INT_MAX, 0, 1, 255},
        {"subtract with huge negative strength", 17, INT_MIN + 1, 0, 1, (int)((0 - ref_ProductShift(1, INT_MIN + 1)) & 255)},
    };
    for (const PixelCase &c : cases) {
        Planes p(37, 1);  // two vector blocks and a tail
        memset(p.in.data(), c.i, 37);
        memset(p.tex.data(), c.t, 37);
        ASSERT_EQ(p.Apply(c.op, c.k), 1) << c.why;
        for (int i = 0; i < 37; i++) ASSERT_EQ(p.in[i], c.expect) << c.why << " at " << i;
        for (int i = 37; i < 37 + SLACK; i++) ASSERT_EQ(p.in[i], 0) << c.why << ": slack written";
    }
}

TEST(MixerOps, UnknownOperationsAreRefused) {
    for (int op : {-1, 15, 16, 18, 19, 20, 22, 1000}) {
        Planes p(4, 4);
        EXPECT_EQ(p.Apply(op, 1), 0) << op;
        EXPECT_EQ(mix_Uses(op), -1) << op;
    }
}

TEST(MixerOps, MosaicSumsBlocksWithoutDividing) {
    Planes p(4, 4);
    memset(p.tex.data(), 100, 16);
    p.Apply(MIX_MOSAIC, 2);
    for (int i = 0; i < 16; i++) EXPECT_EQ(p.in[i], 144) << i;  // 400 modulo 256

    Planes q(5, 3);  // clipped blocks at the right and bottom
    for (int i = 0; i < 15; i++) q.tex[i] = (uint8_t)(i + 1);
    q.Apply(MIX_MOSAIC, 2);
    const int expect[15] = {1 + 2 + 6 + 7, 1 + 2 + 6 + 7, 3 + 4 + 8 + 9, 3 + 4 + 8 + 9, 5 + 10, 1 + 2 + 6 + 7,
                            1 + 2 + 6 + 7, 3 + 4 + 8 + 9, 3 + 4 + 8 + 9, 5 + 10, 11 + 12, 11 + 12, 13 + 14, 13 + 14, 15};
    for (int i = 0; i < 15; i++) EXPECT_EQ(q.in[i], expect[i]) << i;
}

TEST(MixerOps, SmoothingNeedsRoomToWork) {
    struct { const char *why; int op, w, h; } cases[] = {
        {"horizontal with w = 4", MIX_SMOOTH_H, 4, 6},
        {"vertical with h = 4", MIX_SMOOTH_V, 6, 4},
        {"four-neighbour with h = 2", MIX_SMOOTH_4, 6, 2},
        {"four-neighbour with w = 2", MIX_SMOOTH_4, 2, 6},
    };
    for (auto &c : cases) {
        Planes p(c.w, c.h);
        std::mt19937 random(7);
        for (auto &b : p.in) b = (uint8_t)random();
        std::vector<uint8_t> before = p.in;
        p.Apply(c.op, 3);
        EXPECT_EQ(p.in, before) << c.why;
    }
}

TEST(MixerOps, BumpWithAFlatMapMultipliesAndCopiesTheEdges) {
    Planes p(20, 5);
    std::mt19937 random(3);
    for (int i = 0; i < 100; i++) p.in[i] = (uint8_t)random(), p.tex[i] = (uint8_t)random();
    memset(p.bump.data(), 90, 100);
    std::vector<uint8_t> in = p.in;
    p.Apply(MIX_BUMP, 7);
    for (int y = 1; y < 5; y++)
        for (int x = 1; x < 20; x++)
            ASSERT_EQ(p.in[x + y * 20], (in[x + y * 20] * p.tex[x + y * 20]) >> 8) << x << "," << y;
    for (int y = 1; y < 5; y++) EXPECT_EQ(p.in[y * 20], p.in[1 + y * 20]);
    for (int x = 0; x < 20; x++) EXPECT_EQ(p.in[x], p.in[x + 20]);
}

TEST(MixerOps, BumpDisplacesAndDropsOutsideTex) {
    Planes p(3, 2);
    memset(p.in.data(), 255, 6);
    const uint8_t tex[6] = {10, 20, 30, 40, 50, 60};
    memcpy(p.tex.data(), tex, 6);
    // Row 1: x = 1 has B(0,1) - B(1,1) = 1 (u = 1 + k), B(1,0) - B(1,1) = 0.
    const uint8_t bump[6] = {0, 0, 0, 1, 0, 0};
    memcpy(p.bump.data(), bump, 6);
    p.Apply(MIX_BUMP, 1);  // (1,1) reads tex (2,1) = 60; (2,1) reads tex (2,1) = 60
    EXPECT_EQ(p.in[4], (255 * 60) >> 8);
    EXPECT_EQ(p.in[5], (255 * 60) >> 8);
    memset(p.in.data(), 255, 6);
    p.Apply(MIX_BUMP, 5);  // u = 6 is outside: 0
    EXPECT_EQ(p.in[4], 0);
    EXPECT_EQ(p.in[3], 0);  // copy of column 1
}

// Every operation against the reference on random content, including sizes of a single
// pixel, odd widths, widths around the 16- and 32-pixel lanes and strengths beyond 16 bits,
// with the best instruction set and with SSE2 alone.
TEST(MixerOps, MatchTheReferenceByteForByte) {
    const int ops[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 21};
    const int sizes[][2] = {{1, 1}, {3, 7}, {5, 5}, {6, 9}, {15, 4}, {16, 6}, {17, 9}, {31, 1}, {33, 20}, {64, 48}, {70, 31}};
    const int strengths[] = {-70000, -32768, -300, -1, 0, 1, 2, 3, 5, 7, 16, 17, 64, 128, 255, 256, 1000, 32767, 40000, INT_MAX};
    std::mt19937 random(11);
    for (int level : {MIX_LEVEL_BEST, MIX_LEVEL_SSE2})
    for (int op : ops)
        for (auto &size : sizes)
            for (int k : strengths) {
                bool smoothing = op == 10 || op == 11 || op == 21;
                if (smoothing && (k < 0 || k > 5)) continue;
                int w = size[0], h = size[1];
                Planes p(w, h);
                for (int i = 0; i < w * h; i++) {
                    p.in[i] = (uint8_t)random();
                    p.tex[i] = random() % 4 == 0 ? 0 : (uint8_t)random();
                    // Flat stretches, ramps (every pixel moved by the same step) and noise,
                    // so that every bump path runs.
                    int x = i % w, y = i / w;
                    p.bump[i] = (uint8_t)((i / 23) % 3 == 0 ? random() % 3 : (i / 23) % 3 == 1 ? 40 : x + 2 * y);
                }
                std::vector<uint8_t> expect = p.in;
                ref_Mix(op, expect.data(), p.tex.data(), p.bump.data(), w, h, k);
                mix_LimitForms(level);
                int applied = p.Apply(op, k);
                mix_LimitForms(MIX_LEVEL_BEST);
                ASSERT_EQ(applied, 1);
                ASSERT_EQ(p.in, expect) << "op " << op << " size " << w << "x" << h << " k " << k << " level " << level;
            }
}

// Bump mapping on every instruction set this processor has, against the reference: maps
// flat, sloped, noisy, and bands of flat and sloped rows (the drawer switches its way of
// going between rows on them), strengths that push reads past every edge of tex, widths
// around the 16-pixel blocks.
TEST(MixerOps, BumpMatchesTheReferenceOnEveryInstructionSet) {
    const int sizes[][2] = {{17, 5}, {40, 40}, {70, 31}, {161, 90}, {300, 20}};
    const int strengths[] = {-129, -128, -7, -1, 1, 3, 50, 128, 129};
    const char *maps[] = {"flat", "ramp", "noise", "bands", "waves"};
    std::mt19937 random(13);
    for (int level : {MIX_LEVEL_PLAIN, MIX_LEVEL_SSE2, MIX_LEVEL_AVX2, MIX_LEVEL_AVX512}) {
        if (mix_LimitForms(level) != level) continue;
        for (auto &size : sizes)
            for (int map = 0; map < 5; map++)
                for (int k : strengths) {
                    int w = size[0], h = size[1];
                    Planes p(w, h);
                    for (int i = 0; i < w * h; i++) {
                        int x = i % w, y = i / w;
                        p.in[i] = (uint8_t)random();
                        p.tex[i] = (uint8_t)random();
                        p.bump[i] = (uint8_t)(map == 0   ? 70
                                              : map == 1 ? x + 3 * y
                                              : map == 2 ? random()
                                              : map == 3 ? ((y / 3) % 2 ? 70 : x * 5 % 256)
                                                         : 128 + 100 * sin(x * 0.3) * cos(y * 0.2));
                    }
                    std::vector<uint8_t> expect = p.in;
                    ref_Mix(MIX_BUMP, expect.data(), p.tex.data(), p.bump.data(), w, h, k);
                    p.Apply(MIX_BUMP, k);
                    ASSERT_EQ(p.in, expect) << "level " << level << " map " << maps[map] << " size " << w << "x" << h
                                            << " k " << k;
                }
    }
    mix_LimitForms(MIX_LEVEL_BEST);
}

// The smoothing operations against their plain in-place loops: widths and heights below,
// at and around the edges of every fast path (groups of four and sixteen rows, vector blocks,
// chunks of 256 columns, the widest transposed row), none to many passes, packed and with rows
// further apart than the width. Flat 255 images carry the largest sums; stripes of 0 and 255
// the largest steps.
TEST(MixerOps, SmoothingMatchesTheInPlaceLoops) {
    const int widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 16, 17, 24, 31, 33, 64,
                          255, 257, 258, 259, 260, 261, 262, 263, 266, 300, 515, 520, 1023, 1024, 1025};
    const int heights[] = {1, 2, 3, 4, 5, 6, 7, 9, 16, 17, 18, 35, 50};
    const char *contents[] = {"noise", "flat 255", "stripes", "ramp"};
    std::mt19937 random(21);
    // Each operation also without AVX2, which their sixteen-lane forms use.
    const int cases[][2] = {{MIX_SMOOTH_V, MIX_LEVEL_BEST}, {MIX_SMOOTH_V, MIX_LEVEL_SSE2}, {MIX_SMOOTH_H, MIX_LEVEL_BEST}, {MIX_SMOOTH_H, MIX_LEVEL_SSE2},
                            {MIX_SMOOTH_4, MIX_LEVEL_BEST}, {MIX_SMOOTH_4, MIX_LEVEL_SSE2}};
    for (auto [op, level] : cases)
        for (int w : widths)
            for (int h : heights)
                for (int k : {0, 1, 2, 3, 40})
                    for (int content = 0; content < 4; content++)
                        for (int pad : {0, 7}) {
                            if ((pad || k == 0 || k == 40) && content != 0) continue;
                            if (pad && k != 1 && k != 2) continue;
                            const int stride = w + pad;
                            std::vector<uint8_t> got((size_t)stride * h + SLACK);
                            for (size_t i = 0; i < got.size(); i++) {
                                int x = (int)(i % stride);
                                got[i] = content == 0 ? (uint8_t)random()
                                         : content == 1 ? 255
                                         : content == 2 ? (x / 3 % 2 ? 255 : 0)
                                                        : (uint8_t)(x * 7 + i / stride * 3);
                            }
                            std::vector<uint8_t> expect = got;
                            ref_Smooth(op, expect.data(), stride, w, h, k);
                            mix_LimitForms(level);
                            int applied = mix_Apply(op, {got.data(), stride}, {got.data(), stride},
                                                    {got.data(), stride}, w, h, k);
                            mix_LimitForms(MIX_LEVEL_BEST);
                            ASSERT_EQ(applied, 1);
                            ASSERT_EQ(got, expect) << "op " << op << " size " << w << "x" << h << " k " << k
                                                   << " " << contents[content] << " stride " << stride
                                                   << " level " << level;
                        }
}

// A rectangle of a larger block: only the rectangle changes, each plane with its own stride.
TEST(MixerOps, RectanglesOfLargerBlocksStayInside) {
    for (int op : {2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 17, 21}) {
        const int w = 20, h = 8, stride = 29;
        std::vector<uint8_t> in(stride * 12 + SLACK), tex(stride * 12 + SLACK), bump(stride * 12 + SLACK);
        std::mt19937 random(op);
        for (auto &b : in) b = (uint8_t)random();
        for (auto &b : tex) b = (uint8_t)random();
        for (auto &b : bump) b = (uint8_t)(random() % 2);
        std::vector<uint8_t> before = in;
        // The compact reference of the same rectangle.
        std::vector<uint8_t> ci(w * h + SLACK), ct(w * h + SLACK), cb(w * h + SLACK);
        for (int y = 0; y < h; y++) {
            memcpy(&ci[y * w], &in[y * stride], w);
            memcpy(&ct[y * w], &tex[y * stride], w);
            memcpy(&cb[y * w], &bump[y * stride], w);
        }
        ASSERT_EQ(mix_Apply(op, {in.data(), stride}, {tex.data(), stride}, {bump.data(), stride}, w, h, 2), 1);
        for (int y = 0; y < 12; y++)
            for (int x = w + 2; x < stride; x++) ASSERT_EQ(in[x + y * stride], before[x + y * stride]) << op;
        for (int y = h; y < 12; y++)
            for (int x = 0; x < stride; x++) ASSERT_EQ(in[x + y * stride], before[x + y * stride]) << op;
        if (op == 10 || op == 11 || op == 21) continue;  // they read past the rectangle's rows
        ref_Mix(op, ci.data(), ct.data(), cb.data(), w, h, 2);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) ASSERT_EQ(in[x + y * stride], ci[x + y * w]) << op << " " << x << "," << y;
    }
}

}  // namespace
