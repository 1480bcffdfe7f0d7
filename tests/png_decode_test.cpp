// Pixel data of every colour type and depth, plain and Adam7, every filter, against the
// samples the file was made from; files written sample by sample and by libpng.
#include <gtest/gtest.h>

#include <algorithm>

#include "png/png.h"
#include "support/png_support.h"

namespace {

// Compares the pixels that png_Read returns with samples computed from coordinates. Most tests
// describe an image as a PngPicture, whose sample function gives each value and whose filter
// function picks each row's filter. That one description is turned into a file and into the
// expected pixels, so neither is stored. Other tests assemble the chunks by hand or list the
// expected bytes. The result code is checked before the pixels, because pixels of a failed read
// mean nothing.
int Hash(uint32_t x, uint32_t y, int c) {
    uint32_t h = x * 73856093u ^ y * 19349663u ^ (uint32_t)c * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return (int)(h ^ (h >> 15));
}

// The interlace argument never reaches the sample function, so a plain and an interlaced picture
// of one size and format hold the same samples. Depth must be 1 to 16, with max as its mask: 3 at
// depth 2, 65535 at depth 16.
PngPicture Picture(int colourType, int depth, int interlace, uint32_t width, uint32_t height) {
    PngPicture p;
    p.width = width;
    p.height = height;
    p.depth = depth;
    p.colourType = colourType;
    p.interlace = interlace;
    int max = (1 << depth) - 1;
    // Smooth runs and noise, so that every filter meets both.
    p.sample = [max](uint32_t x, uint32_t y, int c) {
        // One pixel in four along each row is noise, the rest is this ramp: at x 1, y 1, channel 2
        // it gives 3 + 5 + 80 = 88. The final mask also makes a negative Hash result a valid
        // sample.
        int smooth = (int)((x * 3 + y * 5 + (uint32_t)c * 40) & 0xFFFF);
        return ((x + y) % 4 == 0 ? Hash(x, y, c) : smooth) & max;
    };
    // Consecutive rows step through filter types 0 to 4, and adding the pass shifts the starting
    // type from one Adam7 pass to the next.
    p.filter = [](int pass, uint32_t row) { return (int)((row + (uint32_t)pass) % 5); };
    return p;
}

struct Format {
    int colourType, depth;
};
// These are the fifteen pairs of colour type and depth that PNG allows. Depths below 8 occur only
// with grey (0) and palette (3).
const Format formats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                          {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
struct Size {
    uint32_t width, height;
};
// In a 3 x 3 Adam7 picture the second and third passes have no pixels, as they begin at column 4
// and row 4, and an empty pass has no filter bytes either. Width 9 at depth 1 leaves a second byte
// with one used bit.
const Size sizes[] = {{1, 1}, {13, 11}, {9, 1}, {1, 9}, {3, 3}, {64, 33}};

TEST(PngDecode, EveryFormatFilterAndInterlaceGivesTheSamples) {
    for (const Format &f : formats)
        for (int interlace : {0, 1})
            for (const Size &s : sizes) {
                SCOPED_TRACE("type " + std::to_string(f.colourType) + " depth " + std::to_string(f.depth) +
                             " interlace " + std::to_string(interlace) + " size " + std::to_string(s.width) +
                             "x" + std::to_string(s.height));
                PngPicture p = Picture(f.colourType, f.depth, interlace, s.width, s.height);
                PngRun run = pt_Read(pt_Png(p));
                ASSERT_EQ(run.result, 0);
                ASSERT_EQ(run.pixels, pt_Expected(p));
            }
}

TEST(PngDecode, FilesWrittenByLibpngGiveTheSamples) {
    for (const Format &f : formats)
        for (int interlace : {0, 1}) {
            SCOPED_TRACE("type " + std::to_string(f.colourType) + " depth " + std::to_string(f.depth) +
                         " interlace " + std::to_string(interlace));
            // At depth 1 a plain row of 77 pixels takes 10 bytes, with 5 bits used in the last. As
            // libpng encodes the file, a mistake shared by this suite's own writer and the reader
            // would show here.
            PngPicture p = Picture(f.colourType, f.depth, interlace, 77, 45);
            Bytes file = pt_LibpngWrite(p);
            ASSERT_FALSE(file.empty());
            PngRun run = pt_Read(file);
            ASSERT_EQ(run.result, 0);
            ASSERT_EQ(run.pixels, pt_Expected(p));
        }
}

TEST(PngDecode, IdatPiecesOfAnySizeFormOneStream) {
    PngPicture p = Picture(2, 8, 1, 40, 30);
    // Pieces of one byte split even the two-byte zlib header across chunks. The 40 x 30 RGB
    // picture has under 4 KB of data before compression, so 8192 and 9000 put the whole stream in
    // one chunk.
    for (size_t piece : {(size_t)1, (size_t)2, (size_t)7, (size_t)100, (size_t)8192, (size_t)9000}) {
        PngRun run = pt_Read(pt_Png(p, piece));
        ASSERT_EQ(run.result, 0) << piece;
        EXPECT_EQ(run.pixels, pt_Expected(p)) << piece;
    }
}

// Empty IDAT chunks are legal among the data chunks: before the zlib header, between the
// pieces, several in a row, and after the last piece.
TEST(PngDecode, EmptyIdatChunksAreSkipped) {
    PngPicture p = Picture(3, 8, 0, 40, 30);
    // The stream is compressed once and every layout cuts this same stream, so the layouts differ
    // only in chunk boundaries.
    const Bytes data = pt_Compress(pt_ImageData(p));
    struct Layout {
        const char *why;
        size_t piece;    // bytes of zlib data per non-empty chunk
        int before;      // empty chunks before the first data byte
        int between;     // empty chunks after each non-empty one but the last
        int after;       // empty chunks after the last data byte
    };
    const Layout layouts[] = {
        {"one before the zlib header", data.size(), 1, 0, 0},
        {"three before the zlib header", data.size(), 3, 0, 0},
        {"one after the header's first byte", 1, 0, 1, 0},
        {"between every piece", 7, 0, 1, 0},
        {"two between every piece", 100, 0, 2, 0},
        {"after the last piece", 100, 0, 0, 2},
        {"everywhere", 13, 2, 1, 1},
    };
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.why);
        Bytes file = pt_Signature();
        Bytes ihdr = pt_Ihdr(p.width, p.height, p.depth, p.colourType, 0);
        file.insert(file.end(), ihdr.begin(), ihdr.end());
        Bytes palette;
        // The cast wraps at 256, so entry 100 is 44, 45, 46. The colours do not affect the result,
        // since palette pictures are compared by index.
        for (int i = 0; i < 256 * 3; i++) palette.push_back((uint8_t)i);
        auto add = [&file](const Bytes &chunk) { file.insert(file.end(), chunk.begin(), chunk.end()); };
        add(pt_Chunk("PLTE", palette));
        for (int i = 0; i < l.before; i++) add(pt_Chunk("IDAT", {}));
        for (size_t at = 0; at < data.size(); at += l.piece) {
            size_t end = std::min(data.size(), at + l.piece);
            add(pt_Chunk("IDAT", Bytes(data.begin() + (long)at, data.begin() + (long)end)));
            // A piece that ends before the end of the data is followed by the between count, the
            // last one by the after count. With 30 bytes in pieces of 13 the ends are 26 at most
            // for the first two pieces and 30 for the last.
            for (int i = 0; i < (end < data.size() ? l.between : l.after); i++) add(pt_Chunk("IDAT", {}));
        }
        add(pt_Chunk("IEND", {}));
        PngRun run = pt_Read(file);
        ASSERT_EQ(run.result, 0);
        EXPECT_EQ(run.pixels, pt_Expected(p));
    }
}

TEST(PngDecode, AdamSevenAndPlainGiveTheSamePixels) {
    // Side 5 is the smallest square in which all seven passes have pixels, 8 is one full Adam7
    // block, and 17 goes one pixel past two blocks.
    for (uint32_t side : {8u, 5u, 17u}) {
        PngRun plain = pt_Read(pt_Png(Picture(0, 8, 0, side, side)));
        PngRun interlaced = pt_Read(pt_Png(Picture(0, 8, 1, side, side)));
        ASSERT_EQ(plain.result, 0);
        ASSERT_EQ(interlaced.result, 0);
        EXPECT_EQ(plain.pixels, interlaced.pixels) << side;
    }
}

TEST(PngDecode, LowDepthSamplesExpandToFullBytes) {
    struct Case {
        const char *why;
        int colourType, depth;
        uint32_t width;
        // Samples are scaled by 255 / (2^depth - 1), that is by 255, 85 or 17. Palette indices are
        // scaled too, so index 3 at depth 4 becomes 3 * 17 = 51.
        Bytes expect;
    } cases[] = {
        {"1-bit grey, width 9: rows of 2 bytes", 0, 1, 9, {0, 255, 0, 255, 0, 255, 0, 255, 0}},
        {"2-bit palette indices", 3, 2, 4, {0, 85, 170, 255}},
        {"4-bit palette index 3 becomes 51", 3, 4, 4, {0, 17, 34, 51}},
        {"4-bit grey", 0, 4, 3, {0, 17, 34}},
    };
    for (const Case &c : cases) {
        PngPicture p;
        p.width = c.width;
        p.height = 1;
        p.depth = c.depth;
        p.colourType = c.colourType;
        p.sample = [&](uint32_t x, uint32_t, int) { return (int)(x % (1u << c.depth)); };
        PngRun run = pt_Read(pt_Png(p));
        ASSERT_EQ(run.result, 0) << c.why;
        EXPECT_EQ(run.pixels, c.expect) << c.why;
    }
}

TEST(PngDecode, FilterTypesAboveFourAreNone) {
    for (int type : {5, 7, 255}) {
        PngPicture p = Picture(0, 8, 0, 6, 4);
        // Only row 1 carries the unknown type. The others use type 1, which looks only to the
        // left, so a wrongly decoded row 1 cannot spread downwards.
        p.filter = [type](int, uint32_t row) { return row == 1 ? type : 1; };
        PngRun run = pt_Read(pt_Png(p));
        ASSERT_EQ(run.result, 0) << type;
        EXPECT_EQ(run.pixels, pt_Expected(p)) << type;
    }
}

TEST(PngDecode, SixteenBitSamplesStayTwoBytesMostSignificantFirst) {
    PngPicture p;
    p.width = 2;
    p.height = 1;
    p.depth = 16;
    p.colourType = 0;
    // The two bytes of each sample differ, so swapped bytes or a reduction to 8 bits would change
    // the result.
    p.sample = [](uint32_t x, uint32_t, int) { return x ? 0x1234 : 0xFF01; };
    PngRun run = pt_Read(pt_Png(p));
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.pixels, (Bytes{0xFF, 0x01, 0x12, 0x34}));
}

}  // namespace
