// The real display under X: opens the 640 x 480 8-bit window, shows an image and reads back
// the screen bitmap. The test command runs the tests under Xvfb when no display is set.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "driver/image.h"
#include "driver/screen.h"

namespace {

TEST(Display, WindowShowsTheImage) {
    const char *display = getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "no X display: run the tests through ./test.sh";
    img_Destroy(img_Create(2, 2));  // as other tests may have done before: no display system yet
    ASSERT_EQ(gfx_Start(), 1);
    IndexedImage *img = img_Create(640, 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) img->pixels[y * 640 + x] = (uint8_t)(x ^ y);
    Palette pal;
    for (int i = 0; i < 768; i++) pal.rgb[i] = (uint8_t)((i / 3) & 63);
    ASSERT_EQ(gfx_Init(0, 640, 480), 1);
    ASSERT_EQ(gfx_IsOpen(), 1);
    EXPECT_EQ(SCREEN_W, 640);
    EXPECT_EQ(SCREEN_H, 480);
    EXPECT_EQ(bitmap_color_depth(screen), 8);
    EXPECT_EQ(gfx_Init(0, 320, 200), 1);  // a second call changes nothing
    EXPECT_EQ(SCREEN_W, 640);
    gfx_Show(img, &pal, 1, -10, 640, 480);
    EXPECT_EQ(getpixel(screen, 5, 3), 5 ^ 3);
    EXPECT_EQ(getpixel(screen, 639, 479), (639 ^ 479) & 255);
    EXPECT_EQ(gfx_DisplayPalette()[3 * 20], 10);  // 20 - 10
    gfx_Show(img, &pal, 0, -63, 100, 100, 200, 100);  // placed at (200, 100), palette untouched
    EXPECT_EQ(getpixel(screen, 200, 100), 0);
    EXPECT_EQ(getpixel(screen, 210, 105), 10 ^ 5);
    EXPECT_EQ(gfx_DisplayPalette()[3 * 20], 10);
    EXPECT_EQ(key_Read(), 0);
    img_Destroy(img);
    gfx_Exit();
    EXPECT_EQ(gfx_IsOpen(), 0);
}

}  // namespace
