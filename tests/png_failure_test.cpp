// Files png_Read must turn down, each with its code, and damaged files that still read.
#include <gtest/gtest.h>

#include <cstring>

#include "png/inflate.h"
#include "png/png.h"
#include "support/png_support.h"

namespace {

// Joins signature and chunks with + into PNG files that are damaged in one chosen way, and runs
// them through the reader. The helpers default to the same 4 x 3 grey picture, so Sig() + Ihdr() +
// Idat() + Iend() is a complete file and a case need only replace, add or cut one part. The first
// test expects an exact code for each file, the second expects result 0 and exact pixels.
Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The size defaults must stay equal to those of Ihdr, or the image data would no longer fit the
// header. Values depend only on the position, so a taller picture starts with the same rows as a
// shorter one: row 0 is 0, 7, 14, 21 and row 1 is 1, 8, 15, 22.
PngPicture Grey(uint32_t w = 4, uint32_t h = 3) {
    PngPicture p;
    p.width = w;
    p.height = h;
    p.sample = [](uint32_t x, uint32_t y, int) { return (int)(x * 7 + y) & 255; };
    return p;
}

Bytes Sig() { return pt_Signature(); }
// Size comes last here but first in pt_Ihdr, so Ihdr(8, 0, 0, 0, 3) has width 0.
Bytes Ihdr(int depth = 8, int type = 0, int interlace = 0, uint32_t w = 4, uint32_t h = 3) {
    return pt_Ihdr(w, h, depth, type, interlace);
}
Bytes Idat(const PngPicture &p = Grey()) { return pt_Chunk("IDAT", pt_Compress(pt_ImageData(p))); }
// Takes the stream as it is, for damaged zlib data or data whose length does not fit the header.
Bytes IdatRaw(const Bytes &zlib) { return pt_Chunk("IDAT", zlib); }
Bytes Iend() { return pt_Chunk("IEND", {}); }
// The drop must not exceed the size, since the unsigned subtraction would wrap to a huge length.
Bytes Cut(Bytes b, size_t drop) {
    b.resize(b.size() - drop);
    return b;
}
Bytes IhdrData(int depth, int type, int compression, int filter, int interlace) {
    Bytes chunk = pt_Ihdr(4, 3, depth, type, interlace);
    // A chunk is 4 bytes of length, 4 of type, the data, then 4 of CRC, so the 13 bytes of IHDR
    // data lie at 8 to 20. Within them byte 10 is the compression method and byte 11 the filter
    // method.
    Bytes d(chunk.begin() + 8, chunk.begin() + 21);
    d[10] = (uint8_t)compression;
    d[11] = (uint8_t)filter;
    return pt_Chunk("IHDR", d);
}

struct Case {
    const char *why;
    Bytes file;
    int result;
};

TEST(PngFailure, EachDamageGivesItsCode) {
    // After the zlib header, 0x01 is a final stored block. LEN is 5, so NLEN would have to be its
    // complement 0xFFFA, but it is 0.
    Bytes stored = {0x78, 0x01, 0x01, 0x05, 0x00, 0x00, 0x00};  // LEN and NLEN disagree
    // The low bit of 0x07 marks the final block and the next two bits give type 3, which deflate
    // reserves.
    Bytes type3 = {0x78, 0x01, 0x07};
    // A zlib header read as a big-endian number must be a multiple of 31. 0x7801 is 31 * 991,
    // 0x7800 is one less.
    Bytes badHeader = {0x78, 0x00, 0x03, 0x00};
    Bytes bigIhdr = pt_Ihdr(2048, 1024, 8, 0, 0);
    // The cut sizes decide which read fails. Dropping 10 of the 33 bytes of signature and IHDR
    // leaves 7 of the 13 data bytes, and dropping 100 from the palette file takes the CRC and 96
    // of its 768 bytes. A PLTE of 2 bytes has no entry because 2 / 3 is 0. The 2048 x 1024 header
    // is refused although its IDAT holds only 12 pixels, so the header's size alone is enough for
    // PNG_TOO_LARGE.
    const Case cases[] = {
        {"empty file", {}, PNG_BAD_FORMAT},
        {"not a PNG", Bytes(200, 'x'), PNG_BAD_FORMAT},
        {"prefix of 127 bytes", Bytes(127, 0) + Sig() + Ihdr() + Idat() + Iend(), PNG_BAD_FORMAT},
        {"chunk type with a digit", Sig() + Ihdr() + pt_Chunk("ab1d", {1}) + Idat() + Iend(), PNG_BAD_FORMAT},
        {"header cut short", Sig() + Bytes{0, 0, 0, 13, 'I', 'H'}, PNG_SHORT_READ},
        {"IHDR of 12 bytes", Sig() + pt_Chunk("IHDR", Bytes(12, 1)) + Idat() + Iend(), PNG_BAD_FORMAT},
        {"IHDR data cut short", Cut(Sig() + Ihdr(), 10), PNG_SHORT_READ},
        {"compression method 1", Sig() + IhdrData(8, 0, 1, 0, 0) + Idat() + Iend(), PNG_BAD_FORMAT},
        {"filter method 1", Sig() + IhdrData(8, 0, 0, 1, 0) + Idat() + Iend(), PNG_BAD_FORMAT},
        {"interlace method 2", Sig() + Ihdr(8, 0, 2) + Idat() + Iend(), PNG_BAD_FORMAT},
        {"bit depth 3", Sig() + Ihdr(3) + Idat() + Iend(), PNG_BAD_FORMAT},
        {"RGB at depth 4", Sig() + Ihdr(4, 2) + Idat() + Iend(), PNG_BAD_FORMAT},
        {"grey-alpha at depth 2", Sig() + Ihdr(2, 4) + Idat() + Iend(), PNG_BAD_FORMAT},
        {"RGBA at depth 1", Sig() + Ihdr(1, 6) + Idat() + Iend(), PNG_BAD_FORMAT},
        {"palette of no entries", Sig() + Ihdr(8, 3) + pt_Chunk("PLTE", {1, 2}) + Idat() + Iend(), PNG_BAD_FORMAT},
        {"palette cut short", Cut(Sig() + Ihdr(8, 3) + pt_Chunk("PLTE", Bytes(768, 1)), 100), PNG_SHORT_READ},
        {"gAMA of 3 bytes", Sig() + Ihdr() + pt_Chunk("gAMA", {1, 2, 3}) + Idat() + Iend(), PNG_BAD_FORMAT},
        {"cHRM of 31 bytes", Sig() + Ihdr() + pt_Chunk("cHRM", Bytes(31, 1)) + Idat() + Iend(), PNG_BAD_FORMAT},
        {"pHYs of 8 bytes", Sig() + Ihdr() + pt_Chunk("pHYs", Bytes(8, 1)) + Idat() + Iend(), PNG_BAD_FORMAT},
        {"oFFs of 8 bytes", Sig() + Ihdr() + pt_Chunk("oFFs", Bytes(8, 1)) + Idat() + Iend(), PNG_BAD_FORMAT},
        {"colour tRNS of 5 bytes", Sig() + Ihdr(8, 2) + pt_Chunk("tRNS", Bytes(5, 1)) + Idat() + Iend(),
         PNG_BAD_FORMAT},
        {"grey tRNS of 1 byte", Sig() + Ihdr() + pt_Chunk("tRNS", {1}) + Idat() + Iend(), PNG_BAD_FORMAT},
        {"zTXt method 1", Sig() + Ihdr() + pt_Chunk("zTXt", Bytes{'T', 'i', 't', 'l', 'e', 0, 1, 0x78, 0x01}) +
                              Idat() + Iend(),
         PNG_BAD_FORMAT},
        {"IEND without image data", Sig() + Ihdr() + Iend(), PNG_NO_IMAGE},
        {"no IEND", Sig() + Ihdr() + Idat(), PNG_SHORT_READ},
        {"last CRC cut short", Cut(Sig() + Ihdr() + Idat() + Iend(), 2), PNG_SHORT_READ},
        {"width 0", Sig() + Ihdr(8, 0, 0, 0, 3) + Idat() + Iend(), PNG_BAD_RECORD},
        {"height 0", Sig() + Ihdr(8, 0, 0, 4, 0) + Idat() + Iend(), PNG_BAD_RECORD},
        {"IDAT before IHDR", Sig() + Idat() + Ihdr() + Iend(), PNG_BAD_RECORD},
        {"zlib header rejected", Sig() + Ihdr() + IdatRaw(badHeader) + Iend(), PNG_BAD_ZLIB},
        {"stored length check", Sig() + Ihdr() + IdatRaw(stored) + Iend(), INF_STORED_LENGTH},
        {"block type 3", Sig() + Ihdr() + IdatRaw(type3) + Iend(), INF_BAD_BLOCK_TYPE},
        {"picture larger than a pass buffer", Sig() + bigIhdr + Idat() + Iend(), PNG_TOO_LARGE},
        {"data past a full pass buffer", Sig() + Ihdr(8, 0, 0, 1024, 1024) + Idat(Grey(1024, 1025)) + Iend(),
         PNG_TOO_LARGE},
        {"zTXt larger than a pass buffer",
         Sig() + Ihdr() + pt_Chunk("zTXt", Bytes{'T', 'i', 't', 'l', 'e', 0, 0} + pt_Compress(Bytes(1 << 21, 'a'))) +
             Idat() + Iend(),
         PNG_TOO_LARGE},
    };
    for (const Case &c : cases) {
        PngRun run = pt_Read(c.file);
        // A mismatch does not stop the loop, so one run reports every case that gives a wrong
        // code.
        EXPECT_EQ(run.result, c.result) << c.why;
    }
}

TEST(PngFailure, DamageThatStillReads) {
    PngPicture full = Grey(1024, 1024);  // exactly one pass buffer
    PngPicture tall = Grey(4, 6);
    PngPicture half = Grey(4, 3);
    // Each row is a filter byte and 4 samples, so the picture has 15 bytes. The first 8 are row 0
    // and then the filter byte and 2 samples of row 1, which must not appear in the output.
    Bytes halfData = pt_ImageData(half);
    halfData.resize(8);  // one row and part of the next
    // The 500 zeros have the form of 100 more rows of filter type 0. They are ignored because they
    // still fit in the pass buffer, unlike the 1025th row in the test above.
    Bytes trailing = pt_ImageData(half) + Bytes(500, 0);
    const struct {
        const char *why;
        Bytes file;
        Bytes pixels;
    } cases[] = {
        {"a picture of exactly 1 MiB", pt_Png(full), pt_Expected(full)},
        {"image data shorter than the image: zeros after it",
         Sig() + Ihdr() + IdatRaw(pt_Compress(halfData)) + Iend(),
         Bytes{0, 7, 14, 21, 0, 0, 0, 0, 0, 0, 0, 0}},  // only whole rows count
        {"image data longer than the image", Sig() + Ihdr() + IdatRaw(pt_Compress(trailing)) + Iend(),
         pt_Expected(half)},
        {"a second IDAT after another chunk decodes again",
         Sig() + Ihdr() + Idat() + pt_Chunk("tEXt", {'x', 0}) + Idat() + Iend(), pt_Expected(half)},
        {"taller data than the header: the header's rows",
         Sig() + Ihdr() + IdatRaw(pt_Compress(pt_ImageData(tall))) + Iend(), pt_Expected(half)},
    };
    for (const auto &c : cases) {
        PngRun run = pt_Read(c.file);
        ASSERT_EQ(run.result, 0) << c.why;
        EXPECT_EQ(run.pixels, c.pixels) << c.why;
    }
}

}  // namespace
