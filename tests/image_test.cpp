// Images: creation, scaled copies, clipped rectangle copies and palette levels.
#include <gtest/gtest.h>
#if BRUM_ALLEGRO
#include <allegro.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/image.h"
#include "video/screen.h"

namespace {

IndexedImage *Numbered(int w, int h) {
    IndexedImage *img = img_Create(w, h);
    for (int i = 0; i < w * h; i++) img->pixels[i] = (uint8_t)i;
    return img;
}

TEST(Image, CreateIsClearedContiguousAndHasSlack) {
    for (auto [w, h] : std::vector<std::pair<int, int>>{{640, 480}, {1, 1}, {3, 7}, {0, 5}, {5, 0}}) {
        IndexedImage *img = img_Create(w, h);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->width, w);
        EXPECT_EQ(img->height, h);
        for (int i = 0; i < w * h + IMG_SLACK; i++) ASSERT_EQ(img->pixels[i], 0) << i;
        img_Destroy(img);
    }
    EXPECT_EQ(img_Create(-1, 4), nullptr);
}

TEST(Image, ScaleTakesTruncatedSourceCoordinates) {
    IndexedImage *src = Numbered(4, 4);
    IndexedImage *small = img_Create(2, 2);
    img_Scale(src, small);
    EXPECT_EQ(std::vector<int>(small->pixels, small->pixels + 4), (std::vector<int>{0, 2, 8, 10}));

    IndexedImage *two = Numbered(2, 2);
    IndexedImage *big = img_Create(4, 4);
    img_Scale(two, big);
    std::vector<int> expect = {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3};
    EXPECT_EQ(std::vector<int>(big->pixels, big->pixels + 16), expect);

    IndexedImage *same = img_Create(4, 4);
    img_Scale(src, same);
    EXPECT_EQ(memcmp(same->pixels, src->pixels, 16), 0);
    for (IndexedImage *i : {src, small, two, big, same}) img_Destroy(i);
}

// The scaled copy against its per-pixel definition, (int)(x * (float)sw / dw) in float, for
// shrinking, growing, equal and odd sizes, and rows wider than the column table's span.
TEST(Image, ScaleMatchesThePerPixelDefinition) {
    struct Case { int sw, sh, dw, dh; } cases[] = {
        {640, 480, 576, 432}, {576, 432, 640, 480}, {640, 480, 640, 480}, {640, 480, 640, 97},
        {7, 5, 640, 480}, {640, 480, 3, 2}, {1, 1, 9, 4}, {5000, 3, 4097, 7}, {3, 2, 4500, 3},
        {333, 17, 334, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " + std::to_string(c.dw) + "x" +
                     std::to_string(c.dh));
        IndexedImage *src = img_Create(c.sw, c.sh), *dst = img_Create(c.dw, c.dh);
        for (int i = 0; i < c.sw * c.sh; i++) src->pixels[i] = (uint8_t)(i * 7 + i / c.sw * 13);
        img_Scale(src, dst);
        float xr = (float)c.sw / (float)c.dw, yr = (float)c.sh / (float)c.dh;
        for (int y = 0; y < c.dh; y++)
            for (int x = 0; x < c.dw; x++)
                ASSERT_EQ(dst->pixels[y * c.dw + x], src->pixels[(int)(y * yr) * c.sw + (int)(x * xr)]) << x << "," << y;
        img_Destroy(src);
        img_Destroy(dst);
    }
}

TEST(Image, BlitClipsToBothImages) {
    IndexedImage *src = Numbered(4, 4);
    IndexedImage *dst = img_Create(3, 3);
    img_Blit(src, dst, 0, 0, 1, 1, 4, 4);  // only 2 x 2 fit
    std::vector<int> expect = {0, 0, 0, 0, 0, 1, 0, 4, 5};
    EXPECT_EQ(std::vector<int>(dst->pixels, dst->pixels + 9), expect);
    img_Blit(src, dst, 3, 3, -1, -1, 4, 4);  // source (3,3) would land at (-1,-1): clipped away
    EXPECT_EQ(std::vector<int>(dst->pixels, dst->pixels + 9), expect);
    for (int i = 0; i < IMG_SLACK; i++) ASSERT_EQ(dst->pixels[9 + i], 0);
    img_Destroy(src);
    img_Destroy(dst);
}

#if BRUM_ALLEGRO
// The display library's memory bitmap holding a copy of the image's pixels, and the way back.
BITMAP *ToBitmap(const IndexedImage *image) {
    if (!system_driver && install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return nullptr;
    BITMAP *bitmap = create_bitmap_ex(8, image->width, image->height);
    for (int y = 0; y < image->height; y++)
        memcpy(bitmap->line[y], image->pixels + (size_t)y * image->width, (size_t)image->width);
    return bitmap;
}

std::vector<int> Pixels(BITMAP *bitmap) {
    std::vector<int> out;
    for (int y = 0; y < bitmap->h; y++) out.insert(out.end(), bitmap->line[y], bitmap->line[y] + bitmap->w);
    return out;
}

// The engine's copy against the display library's own blit as the reference: rectangles
// anywhere in the int range, partly or wholly outside either image, and overlapping copies
// within one image in every direction.
TEST(Image, BlitMatchesTheDisplayLibrary) {
    struct Case { int sx, sy, dx, dy, w, h; } cases[] = {
        {0, 0, 0, 0, 9, 7}, {2, 1, 3, 2, 4, 3}, {-3, -2, 1, 1, 6, 6}, {5, 4, -2, -1, 9, 9},
        {0, 0, 8, 6, 5, 5}, {8, 6, 0, 0, 5, 5}, {9, 0, 0, 0, 3, 3}, {0, 0, 11, 0, 3, 3},
        {1, 1, 1, 1, 0, 4}, {1, 1, 1, 1, -3, 4}, {INT_MIN, 0, 0, 0, INT_MAX, 5},
        {0, 0, INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {2, 2, 0, 0, INT_MAX, INT_MAX},
    };
    for (bool self : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(c.sx) + "," + std::to_string(c.sy) + " -> " + std::to_string(c.dx) + "," +
                         std::to_string(c.dy) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                         (self ? " within one image" : ""));
            IndexedImage *src = Numbered(9, 7), *dst = self ? src : Numbered(11, 6);
            BITMAP *refSrc = ToBitmap(src), *refDst = self ? refSrc : ToBitmap(dst);
            ASSERT_TRUE(refSrc && refDst);
            img_Blit(src, dst, c.sx, c.sy, c.dx, c.dy, c.w, c.h);
            // The library's own arithmetic is 32-bit: far positions (which copy nothing) are
            // left out, and sizes far past both images are the same as 1000.
            if (c.sx > -1000 && c.sy > -1000 && c.dx > -1000 && c.dy > -1000)
                blit(refSrc, refDst, c.sx, c.sy, c.dx, c.dy, std::min(c.w, 1000), std::min(c.h, 1000));
            int n = dst->width * dst->height;
            EXPECT_EQ(std::vector<int>(dst->pixels, dst->pixels + n), Pixels(refDst));
            img_Destroy(src);
            destroy_bitmap(refSrc);
            if (!self) {
                img_Destroy(dst);
                destroy_bitmap(refDst);
            }
        }
    }
    // Overlapping moves within one image, down and right, and up and left.
    for (int d : {1, -1}) {
        IndexedImage *img = Numbered(9, 7);
        BITMAP *ref = ToBitmap(img);
        img_Blit(img, img, 1, 1, 1 + d, 1 + d, 6, 4);
        blit(ref, ref, 1, 1, 1 + d, 1 + d, 6, 4);
        EXPECT_EQ(std::vector<int>(img->pixels, img->pixels + 63), Pixels(ref)) << d;
        img_Destroy(img);
        destroy_bitmap(ref);
    }
}
#endif

TEST(Palette, LevelIsAddedAndClamped) {
    Palette pal;
    for (int i = 0; i < 768; i++) pal.rgb[i] = (uint8_t)(i % 64);
    uint8_t out[768];
    struct Case { int level; int component; int expect; } cases[] = {
        {-63, 63, 0}, {-63, 0, 0}, {0, 37, 37}, {10, 60, 63}, {10, 5, 15}, {-20, 30, 10}, {-20, 10, 0},
    };
    for (const Case &c : cases) {
        pal_ApplyLevel(&pal, c.level, out);
        EXPECT_EQ(out[c.component], c.expect) << "level " << c.level << " component " << c.component;
    }
}

}  // namespace
