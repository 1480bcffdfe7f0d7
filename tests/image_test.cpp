// Images: creation, scaled copies, clipped rectangle copies and palette levels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/image.h"
#include "driver/screen.h"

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
