// Rotated sprites: angle 0 and a half turn give exact placements; every angle, position and
// clipping case matches the per-pixel reference.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "base/image.h"
#include "streams/animation.h"
#include "support/stream_reference.h"

namespace {

struct Sprite {
    RowImage image;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t *> rows;
    explicit Sprite(int side) : pixels(side * side), rows(side) {
        image.width = image.height = side;
        image.pixels = pixels.data();
        for (int y = 0; y < side; y++) rows[y] = pixels.data() + y * side;
        image.row = rows.data();
    }
};

// At angle 0 the box margin comes out at -1 (R cos(pi/4) is just below 48), so the
// sprite's outer ring is not drawn; the margin every loaded sprite has makes that invisible.
TEST(BlenderSprite, AngleZeroPlacesTheTopLeftCorner) {
    Sprite s(96);
    for (int y = 0; y < 96; y++)
        for (int x = 0; x < 96; x++) s.pixels[x + y * 96] = (uint8_t)(1 + (x * 7 + y * 3) % 250);
    IndexedImage *image = img_Create(200, 150);
    ani_DrawSprite(&s.image, 0, 30, 20, image);
    for (int y = 0; y < 150; y++)
        for (int x = 0; x < 200; x++) {
            bool inside = x > 30 && x < 125 && y > 20 && y < 115;
            int expect = inside ? s.pixels[(x - 30) + (y - 20) * 96] : 0;
            ASSERT_EQ(image->pixels[x + y * 200], expect) << x << "," << y;
        }
    img_Destroy(image);
}

// A half turn about the centre (x + 48, y + 48): sprite pixel (X, Y) lands at
// (x + 96 - X, y + 96 - Y).
TEST(BlenderSprite, HalfTurnTurnsAboutTheCentre) {
    Sprite s(96);
    for (int y = 0; y < 96; y++)
        for (int x = 0; x < 96; x++) s.pixels[x + y * 96] = (uint8_t)(1 + (x * 7 + y * 3) % 250);
    IndexedImage *image = img_Create(200, 150);
    ani_DrawSprite(&s.image, 128, 30, 20, image);
    for (int y = 1; y < 96; y++)
        for (int x = 1; x < 96; x++)
            ASSERT_EQ(image->pixels[(30 + 96 - x) + (20 + 96 - y) * 200], s.pixels[x + y * 96]) << x << "," << y;
    EXPECT_EQ(image->pixels[30 + 20 * 200], 0);
    img_Destroy(image);
}

TEST(BlenderSprite, ZeroIsTransparent) {
    Sprite s(8);
    s.pixels[9] = 5;
    IndexedImage *image = img_Create(10, 10);
    memset(image->pixels, 3, 100);
    ani_DrawSprite(&s.image, 0, 0, 0, image);
    for (int i = 0; i < 100; i++) EXPECT_EQ(image->pixels[i], i == 11 ? 5 : 3) << i;
    img_Destroy(image);
}

TEST(BlenderSprite, MatchesTheReferenceAtEveryAngleAndClipping) {
    std::mt19937 random(21);
    const int sides[] = {1, 3, 12, 48, 130};
    const float angles[] = {0, 1, 17.5f, 32, 64, 100, 128, 200, 255.9f, -40, 1000};
    const int places[][2] = {{10, 10}, {-5, 3}, {3, -7}, {70, 50}, {-60, -60}, {79, 59}, {200, 10}, {INT_MAX, 0}, {INT_MIN, INT_MIN}};
    for (int side : sides)
        for (float angle : angles)
            for (auto &p : places) {
                Sprite s(side);
                for (auto &b : s.pixels) b = random() % 3 == 0 ? 0 : (uint8_t)random();
                IndexedImage *image = img_Create(80, 60);
                std::vector<uint8_t> expect(80 * 60);
                ani_DrawSprite(&s.image, angle, p[0], p[1], image);
                ref_DrawSprite(&s.image, angle, p[0], p[1], expect.data(), 80, 60);
                ASSERT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + 80 * 60), expect)
                    << "side " << side << " angle " << angle << " at " << p[0] << "," << p[1];
                for (int i = 0; i < IMG_SLACK; i++) ASSERT_EQ(image->pixels[80 * 60 + i], 0);
                img_Destroy(image);
            }
}

// Walking only the box of non-zero pixels draws the same picture as walking the whole sprite:
// content in one corner, a thin line, a single pixel, none at all; every angle and clipping.
TEST(BlenderSprite, TheBoxOfNonZeroPixelsDrawsTheSamePicture) {
    struct Content { const char *why; int x0, y0, x1, y1; } contents[] = {
        {"top-left block", 0, 0, 9, 7}, {"bottom-right block", 30, 25, 48, 48}, {"thin line", 5, 20, 44, 21},
        {"one pixel", 47, 0, 48, 1}, {"empty", 0, 0, 0, 0},
    };
    std::mt19937 random(5);
    for (const Content &c : contents) {
        Sprite s(48);
        for (int y = c.y0; y < c.y1; y++)
            for (int x = c.x0; x < c.x1; x++) s.pixels[x + y * 48] = (uint8_t)(1 + random() % 255);
        SpriteBox box = ani_SpriteBox(&s.image);
        if (c.x1 > c.x0) {
            EXPECT_EQ(box.x0, c.x0) << c.why;
            EXPECT_EQ(box.y0, c.y0) << c.why;
            EXPECT_EQ(box.x1, c.x1) << c.why;
            EXPECT_EQ(box.y1, c.y1) << c.why;
        } else {
            EXPECT_EQ(box.x1, box.x0) << c.why;
        }
        for (float angle : {0.0f, 10.0f, 64.0f, 100.5f, 200.0f})
            for (auto p : {std::pair<int, int>{10, 5}, {-30, -20}, {60, 40}}) {
                IndexedImage *whole = img_Create(80, 60), *boxed = img_Create(80, 60);
                memset(whole->pixels, 9, 80 * 60);
                memset(boxed->pixels, 9, 80 * 60);
                ani_DrawSprite(&s.image, angle, p.first, p.second, whole);
                ani_DrawSpriteIn(&s.image, box, angle, p.first, p.second, boxed);
                ASSERT_EQ(memcmp(whole->pixels, boxed->pixels, 80 * 60), 0) << c.why << " angle " << angle;
                img_Destroy(whole);
                img_Destroy(boxed);
            }
    }
}

}  // namespace
