// Mirror levels: the written examples, and every level against the per-byte reference over
// even and odd sizes and tex blocks shorter than the level asks for.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "streams/mirror_ops.h"
#include "support/stream_reference.h"

namespace {

TEST(MirrorOps, WrittenExamples) {
    {  // level 0, 4 x 4 from rows A, B: A, B, B, A
        std::vector<uint8_t> in(16 + 64), tex = {1, 1, 1, 1, 2, 2, 2, 2};
        mir_Apply(0, in.data(), 16, tex.data(), 8, 4, 4);
        EXPECT_EQ(std::vector<uint8_t>(in.begin(), in.begin() + 16),
                  (std::vector<uint8_t>{1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1}));
    }
    {  // level 1, w = 5: column 2 keeps in's content
        std::vector<uint8_t> in(10 + 64, 9), tex = {1, 2, 3, 4};
        mir_Apply(1, in.data(), 10, tex.data(), 4, 5, 2);
        EXPECT_EQ(std::vector<uint8_t>(in.begin(), in.begin() + 10),
                  (std::vector<uint8_t>{1, 2, 9, 2, 1, 3, 4, 9, 4, 3}));
    }
    {  // level 2: four quadrants
        std::vector<uint8_t> in(16 + 64), tex = {1, 2, 3, 4};
        mir_Apply(2, in.data(), 16, tex.data(), 4, 4, 4);
        EXPECT_EQ(std::vector<uint8_t>(in.begin(), in.begin() + 16),
                  (std::vector<uint8_t>{1, 2, 2, 1, 3, 4, 4, 3, 3, 4, 4, 3, 1, 2, 2, 1}));
    }
    {  // level 3: top row of ones ends at the bottom
        std::vector<uint8_t> in(12 + 64, 7), tex = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
        mir_Apply(3, in.data(), 12, tex.data(), 12, 4, 3);
        EXPECT_EQ(std::vector<uint8_t>(in.begin(), in.begin() + 12),
                  (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
    }
}

TEST(MirrorOps, LevelsOutsideTheTableAreRefused) {
    std::vector<uint8_t> in(80), tex(80);
    for (int level : {-1, 4, 100}) {
        int tw, th;
        EXPECT_EQ(mir_Apply(level, in.data(), 16, tex.data(), 16, 4, 4), 0);
        EXPECT_EQ(mir_TexSize(level, 4, 4, &tw, &th), 0);
    }
}

TEST(MirrorOps, MatchTheReferenceAndNeverLeaveTheBlocks) {
    const int sizes[][2] = {{1, 1}, {1, 8}, {2, 2}, {3, 8}, {4, 4}, {5, 5}, {5, 6}, {6, 5}, {31, 7}, {32, 9}, {33, 33}, {64, 48}, {81, 3}};
    std::mt19937 random(5);
    for (int level = 0; level < 4; level++)
        for (auto &size : sizes)
            for (int shortBy : {0, 1, 17}) {
                int w = size[0], h = size[1], tw, th;
                ASSERT_EQ(mir_TexSize(level, w, h, &tw, &th), 1);
                long texSize = (long)tw * th - shortBy;
                if (texSize < 0) continue;
                // Guard bytes around both blocks show any stray access as a changed byte.
                std::vector<uint8_t> in(w * h + 128), tex(texSize + 128);
                for (auto &b : in) b = (uint8_t)random();
                for (auto &b : tex) b = (uint8_t)random();
                std::vector<uint8_t> expect = in;
                ref_Mirror(level, expect.data(), tex.data(), texSize, w, h);
                ASSERT_EQ(mir_Apply(level, in.data(), (size_t)w * h, tex.data(), (size_t)texSize, w, h), 1);
                ASSERT_EQ(in, expect) << "level " << level << " " << w << "x" << h << " short " << shortBy;
            }
}

}  // namespace
