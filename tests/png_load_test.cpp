// The loaders: archive entries to IndexedImage and RowImage, the grey conversion of colour
// pictures, pictures with alpha left cleared, and every failure as a null result.
#include <gtest/gtest.h>

#include "base/archive.h"
#include "base/image.h"
#include "png/png.h"
#include "support/png_support.h"

namespace {

PngPicture Picture(int colourType, int depth, uint32_t w, uint32_t h,
                   std::function<int(uint32_t, uint32_t, int)> sample) {
    PngPicture p;
    p.width = w;
    p.height = h;
    p.depth = depth;
    p.colourType = colourType;
    p.sample = std::move(sample);
    return p;
}

Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

PngPicture Grey4x3() {
    return Picture(0, 8, 4, 3, [](uint32_t x, uint32_t y, int) { return (int)(x * 7 + y + 1); });
}

// A palette picture whose last 20 bytes (part of its image data, and IEND) are cut off.
Bytes CutPng() {
    Bytes whole = pt_Png(Picture(3, 8, 5, 3, [](uint32_t x, uint32_t y, int) { return (int)(x + 5 * y); }));
    return Bytes(whole.begin(), whole.end() - 20);
}
Bytes CutOff() {
    Bytes whole = pt_Png(Picture(3, 8, 5, 3, [](uint32_t x, uint32_t y, int) { return (int)(x + 5 * y); }));
    return Bytes(whole.end() - 20, whole.end());
}

// Grey 4 x 3 with its image data cut after one row, or given twice (IDAT, tEXt, IDAT).
Bytes ShortData() {
    Bytes data = pt_ImageData(Grey4x3());
    data.resize(5);
    return pt_PngFromData(Grey4x3(), pt_Compress(data));
}
Bytes TwiceData() {
    Bytes once = pt_Png(Grey4x3());
    Bytes idat = pt_Chunk("IDAT", pt_Compress(pt_ImageData(Grey4x3())));
    Bytes iend(once.end() - 12, once.end());
    once.resize(once.size() - 12);
    return once + pt_Chunk("tEXt", {'x', 0}) + idat + iend;
}

const int rgb[4][3] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

class PngLoad : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        fx_OpenArchive(dir / "a.dat",
                       {
                           {"01/pal.png", pt_Png(Picture(3, 8, 5, 3, [](uint32_t x, uint32_t y, int) { return (int)(x + 5 * y); }))},
                           {"01/rgb.png", pt_Png(Picture(2, 8, 4, 1, [](uint32_t x, uint32_t, int c) { return rgb[x][c]; }))},
                           {"01/ga.png", pt_Png(Picture(4, 8, 3, 2, [](uint32_t, uint32_t, int) { return 200; }))},
                           {"01/rgba.png", pt_Png(Picture(6, 8, 3, 2, [](uint32_t, uint32_t, int) { return 200; }))},
                           {"01/g16.png", pt_Png(Picture(0, 16, 2, 2, [](uint32_t x, uint32_t y, int) { return (int)(x * 0x1010 + y * 0x0101); }))},
                           {"01/g1.png", pt_Png(Picture(0, 1, 9, 1, [](uint32_t x, uint32_t, int) { return (int)(x & 1); }))},
                           {"01/bad.png", fx_Text("not a picture")},
                           {"01/short.png", ShortData()},
                           {"01/twice.png", TwiceData()},
                           {"01/cut.png", CutPng()},
                           {"01/cutoff", CutOff()},  // what cut.png lacks, as the next entry
                           {"01/cutlast.png", CutPng()},
                       });
    }
};

TEST_F(PngLoad, ImagesHoldIndicesOrGreyLevels) {
    struct Case {
        const char *name;
        int width, height;
        Bytes pixels;
    } cases[] = {
        {"01/pal.png", 5, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"01/rgb.png", 4, 1, {255, 76, 149, 29}},  // (r * 307 + g * 600 + b * 117) >> 10
        {"01/ga.png", 3, 2, Bytes(6, 0)},          // two channels: left cleared
        {"01/rgba.png", 3, 2, Bytes(6, 0)},
        {"01/g16.png", 2, 2, {0x00, 0x00, 0x10, 0x10}},  // first bytes taken as one-byte samples
        {"01/G1.PNG", 9, 1, {0, 255, 0, 255, 0, 255, 0, 255, 0}},
        {"01/short.png", 4, 3, {1, 8, 15, 22, 0, 0, 0, 0, 0, 0, 0, 0}},  // rows never whole stay 0
        {"01/twice.png", 4, 3, {1, 8, 15, 22, 2, 9, 16, 23, 3, 10, 17, 24}},
    };
    for (const Case &c : cases) {
        IndexedImage *image = png_LoadImage(c.name);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(Bytes(image->pixels, image->pixels + c.width * c.height), c.pixels) << c.name;
        img_Destroy(image);
    }
}

TEST_F(PngLoad, RowsForOneChannelOnly) {
    RowImage *rows = png_LoadRows("01/pal.png");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->width, 5);
    EXPECT_EQ(rows->height, 3);
    for (int y = 0; y < 3; y++) {
        EXPECT_EQ(rows->row[y], rows->pixels + y * 5);
        EXPECT_EQ(rows->row[y][4], 4 + 5 * y);
    }
    png_FreeRows(rows);
    EXPECT_EQ(png_LoadRows("01/rgb.png"), nullptr);
    EXPECT_EQ(png_LoadRows("01/ga.png"), nullptr);
}

TEST_F(PngLoad, FailuresGiveNull) {
    // A cut picture fails the same way whether the archive ends there or another entry follows.
    for (const char *name : {"01/missing.png", "01/bad.png", "pal.png", "01/cut.png", "01/cutlast.png"}) {
        EXPECT_EQ(png_LoadImage(name), nullptr) << name;
        EXPECT_EQ(png_LoadRows(name), nullptr) << name;
    }
    dat_SetDir("01/");
    IndexedImage *image = png_LoadImage("pal.png");  // the scene's directory prefix
    EXPECT_NE(image, nullptr);
    img_Destroy(image);
    dat_SetDir("");
}

}  // namespace
