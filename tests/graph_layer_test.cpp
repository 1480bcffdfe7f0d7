// The blank canvas behind absent stream inputs: one image per size, kept and rescaled.
#include <gtest/gtest.h>

#include "graph/layer.h"

namespace {

// Asks a Layer built with two null arguments for its stream image and checks that drawing survives
// both a repeated request and a change of size.
TEST(GraphLayer, SameSizeGivesTheSameImage) {
    Layer layer(nullptr, nullptr);
    IndexedImage *first = layer.GetStream(16, 8);
    ASSERT_NE(first, nullptr);
    first->pixels[5] = 9;
    EXPECT_EQ(layer.GetStream(16, 8), first);
    EXPECT_EQ(first->pixels[5], 9) << "what was drawn stays for the next frame";
}

TEST(GraphLayer, SizeChangeKeepsTheDrawingRescaled) {
    Layer layer(nullptr, nullptr);
    IndexedImage *small = layer.GetStream(320, 240);
    small->pixels[10 * 320 + 20] = 7;
    IndexedImage *big = layer.GetStream(640, 480);
    ASSERT_EQ(big->width, 640);
    ASSERT_EQ(big->height, 480);
    for (int y = 0; y < 480; y++) {
        for (int x = 0; x < 640; x++) {
            // Doubling the size turns source pixel (20, 10) into the block x = 40 to 41, y = 20 to
            // 21; integer halving maps each target pixel back.
            int expect = (x / 2 == 20 && y / 2 == 10) ? 7 : 0;
            ASSERT_EQ(big->pixels[y * 640 + x], expect) << x << "," << y;
        }
    }
    EXPECT_EQ(layer.GetStream(640, 480), big);
}

}  // namespace
