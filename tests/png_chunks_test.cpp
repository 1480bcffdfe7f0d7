// What the chunks around the image data leave in the record: ancillary values, texts, extra
// chunks, palettes and transparency, the 128-byte prefix and checksums that are not checked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "png/png.h"
#include "support/png_support.h"

namespace {

// Builds tiny PNG files in memory, chunk by chunk, and checks the record that reading them leaves.
// Head, the chunks under test, Idat and Iend are joined in that order, so a case varies only what
// stands between the header and the image data. Each table case goes through pt_Read, must return
// 0, has its record checked and then gives it back with png_FreeInfo. The last test leaves the
// record alone and compares pixels only.
Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// PNG stores its integers high byte first: 45455 (0xB18F) becomes 00 00 B1 8F.
Bytes Be32(uint32_t v) { return {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v}; }
// The length is given by the caller because the data may hold zero bytes, at which strlen would
// stop.
Bytes Str(const char *s, size_t n) { return Bytes(s, s + n); }

// A 4 by 3 picture whose samples differ by column, row and channel, so a shifted or swapped pixel
// shows up. The sample at x 1, y 1, channel 0 is 10 + 3 = 13.
PngPicture Small(int colourType = 0) {
    PngPicture p;
    p.width = 4;
    p.height = 3;
    p.colourType = colourType;
    p.sample = [](uint32_t x, uint32_t y, int c) { return (int)(x * 10 + y * 3 + (uint32_t)c) & 255; };
    return p;
}

Bytes Idat(const PngPicture &p) { return pt_Chunk("IDAT", pt_Compress(pt_ImageData(p))); }
Bytes Iend() { return pt_Chunk("IEND", {}); }
Bytes Head(const PngPicture &p) { return pt_Signature() + pt_Ihdr(p.width, p.height, p.depth, p.colourType, 0); }
// The small picture with the chunks in between its IHDR and IDAT.
Bytes With(const Bytes &chunks, const PngPicture &p = Small()) { return Head(p) + chunks + Idat(p) + Iend(); }

// A check runs while the record is still held, so it may follow the pointers in it. A failed
// ASSERT inside a check leaves only that check, and the record is freed all the same.
struct Case {
    const char *why;
    Bytes file;
    std::function<void(const PngInfo &)> check;
};

TEST(PngChunks, AncillaryChunksFillTheRecord) {
    Bytes chrm;
    for (uint32_t v = 1; v <= 8; v++) chrm = chrm + Be32(v * 1000);
    const Case cases[] = {
        {"gAMA", With(pt_Chunk("gAMA", Be32(45455))), [](const PngInfo &i) { EXPECT_DOUBLE_EQ(i.gamma, 45455 * 0.00001); }},
        {"cHRM raw", With(pt_Chunk("cHRM", chrm)),
         [](const PngInfo &i) {
             // The eight values come back as the integers stored, 1000 to 8000, without the
             // 0.00001 factor that gAMA gets.
             for (int k = 0; k < 8; k++) EXPECT_EQ(i.chromaticities[k], (uint32_t)(k + 1) * 1000);
         }},
        {"pHYs", With(pt_Chunk("pHYs", Be32(2835) + Be32(2836) + Bytes{1})),
         [](const PngInfo &i) {
             // The two densities differ by one so that swapped axes would be noticed.
             EXPECT_EQ(i.pixelsPerUnitX, 2835u);
             EXPECT_EQ(i.pixelsPerUnitY, 2836u);
             EXPECT_EQ(i.physicalUnit, 1);
         }},
        {"oFFs signed", With(pt_Chunk("oFFs", Be32((uint32_t)-5) + Be32(7) + Bytes{1})),
         [](const PngInfo &i) {
             // -5 travels as FF FF FF FB and has to be read back as a signed number.
             EXPECT_EQ(i.offsetX, -5);
             EXPECT_EQ(i.offsetY, 7);
             EXPECT_EQ(i.offsetUnit, 1);
         }},
        {"sCAL two numbers", With(pt_Chunk("sCAL", Bytes{2} + Str("2.5\0003.75", 8))),
         [](const PngInfo &i) {
             // After the unit byte come "2.5", a zero byte and "3.75". The second number has no
             // terminator of its own; the chunk's length ends it.
             EXPECT_EQ(i.scaleUnit, 2);
             EXPECT_DOUBLE_EQ(i.scaleWidth, 2.5);
             EXPECT_DOUBLE_EQ(i.scaleHeight, 3.75);
         }},
        {"sCAL empty", With(pt_Chunk("sCAL", {})),
         [](const PngInfo &i) {
             EXPECT_EQ(i.scaleUnit, 0);
             EXPECT_EQ(i.scaleWidth, 0.0);
         }},
        {"tRNS grey", With(pt_Chunk("tRNS", {0x01, 0x02})),
         [](const PngInfo &i) {
             // Transparency samples are two bytes, high byte first, even for a shallower picture:
             // 01 02 gives 0x0102, which is 258.
             EXPECT_EQ(i.transparencyFlag, 1);
             EXPECT_EQ(i.transparentColour[0], 0x0102);
         }},
        {"tRNS colour", With(pt_Chunk("tRNS", {0, 1, 0, 2, 0, 3}), Small(2)),
         [](const PngInfo &i) {
             EXPECT_EQ(i.transparentColour[0], 1);
             EXPECT_EQ(i.transparentColour[2], 3);
         }},
        {"bKGD hIST tIME skipped", With(pt_Chunk("bKGD", {0, 1}) + pt_Chunk("tIME", Bytes(7, 1))),
         [](const PngInfo &i) { EXPECT_EQ(i.extraFile, nullptr); }},
        {"PLTE of a grey picture skipped", With(pt_Chunk("PLTE", Bytes(6, 9))),
         [](const PngInfo &i) { EXPECT_EQ(i.paletteCount, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        PngInfo info;
        PngRun run = pt_Read(c.file, &info);
        ASSERT_EQ(run.result, 0);
        c.check(info);
        png_FreeInfo(&info);
    }
}

// Entry i holds i, i + 1 and i + 2, each cut to a byte, so entry 255 is 255, 0, 1.
Bytes Palette(int entries) {
    Bytes b;
    for (int i = 0; i < entries; i++) b = b + Bytes{(uint8_t)i, (uint8_t)(i + 1), (uint8_t)(i + 2)};
    return b;
}

TEST(PngChunks, PalettesAndTheirTransparency) {
    PngPicture p = Small(3);
    p.paletteEntries = 0;
    const Case cases[] = {
        {"300 entries keep 256", With(pt_Chunk("PLTE", Palette(300)), p),
         [](const PngInfo &i) {
             // The 900 bytes hold 44 entries too many. They must be dropped yet still read past,
             // or the IDAT behind them would not be found.
             EXPECT_EQ(i.paletteCount, 256);
             EXPECT_EQ(i.palette[255][2], 257 & 255);
         }},
        {"a second PLTE is skipped", With(pt_Chunk("PLTE", Palette(3)) + pt_Chunk("PLTE", Palette(5)), p),
         [](const PngInfo &i) { EXPECT_EQ(i.paletteCount, 3); }},
        {"alpha entries then 255 up to the count",
         With(pt_Chunk("PLTE", Palette(4)) + pt_Chunk("tRNS", {10, 20}), p),
         [](const PngInfo &i) {
             // Two alpha bytes serve four entries: 0 and 1 take 10 and 20, 2 and 3 become opaque,
             // and entry 4, past the palette's count, stays 0.
             EXPECT_EQ(i.paletteAlpha[1], 20);
             EXPECT_EQ(i.paletteAlpha[2], 255);
             EXPECT_EQ(i.paletteAlpha[3], 255);
             EXPECT_EQ(i.paletteAlpha[4], 0);
         }},
        {"tRNS of 300 bytes keeps 256", With(pt_Chunk("PLTE", Palette(256)) + pt_Chunk("tRNS", Bytes(300, 7)), p),
         [](const PngInfo &i) {
             EXPECT_EQ(i.paletteAlpha[255], 7);
             EXPECT_EQ(i.transparencyFlag, 1);
         }},
        {"no PLTE: decoded as grey", With({}, p),
         [](const PngInfo &i) {
             // Without a palette the indices themselves serve as grey levels. With one byte a
             // pixel and rows of four, pixels[5] is x 1, y 1, hence 13.
             EXPECT_EQ(i.paletteFlag, 0);
             EXPECT_EQ(i.colourFlag, 0);
             EXPECT_EQ(i.channels, 1);
             EXPECT_EQ(i.pixels[5], 1 * 10 + 1 * 3);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        PngInfo info;
        PngRun run = pt_Read(c.file, &info);
        ASSERT_EQ(run.result, 0);
        c.check(info);
        png_FreeInfo(&info);
    }
}

// The keyword's closing zero is part of the chunk, followed by the method byte and a zlib stream.
Bytes ZText(const char *keyword, const std::string &text, uint8_t method = 0) {
    Bytes z = pt_Compress(Bytes(text.begin(), text.end()));
    return pt_Chunk("zTXt", Str(keyword, strlen(keyword) + 1) + Bytes{method} + z);
}
// The text has no closing zero in the file, so the reader has to add one for the string
// comparisons to hold.
Bytes Text(const char *keyword, const std::string &text) {
    return pt_Chunk("tEXt", Str(keyword, strlen(keyword) + 1) + Bytes(text.begin(), text.end()));
}

// The damaged zTXt has a valid zlib header, 78 01, but its next byte, 07, announces a reserved
// block type, so inflating fails before any output and the text is empty. For unknown chunks the
// case of the fourth letter decides: abcd is kept as extra, abcD is skipped.
TEST(PngChunks, TextsAndExtraChunks) {
    std::string longText(20000, 'x');  // longer than one input buffer
    const Case cases[] = {
        {"tEXt Title", With(Text("Title", "Waves")),
         [](const PngInfo &i) {
             ASSERT_NE(i.texts[PNG_TITLE], nullptr);
             EXPECT_STREQ(i.texts[PNG_TITLE], "Waves");
             EXPECT_EQ(i.texts[PNG_AUTHOR], nullptr);
             EXPECT_EQ(i.extraFile, nullptr);
         }},
        {"later chunk replaces", With(Text("Author", "one") + Text("Author", "two")),
         [](const PngInfo &i) { EXPECT_STREQ(i.texts[PNG_AUTHOR], "two"); }},
        {"long tEXt read to its end", With(Text("Source", longText)),
         [&](const PngInfo &i) { EXPECT_EQ(std::string(i.texts[PNG_SOURCE]), longText); }},
        {"zTXt decompressed", With(ZText("Copyright", "(c) nobody")),
         [](const PngInfo &i) { EXPECT_STREQ(i.texts[PNG_COPYRIGHT], "(c) nobody"); }},
        {"long zTXt", With(ZText("Software", longText)),
         [&](const PngInfo &i) { EXPECT_EQ(std::string(i.texts[PNG_SOFTWARE]), longText); }},
        {"damaged zTXt keeps what was flushed", With(pt_Chunk("zTXt", Str("Title\0\0\x78\x01\x07", 10))),
         [](const PngInfo &i) { EXPECT_STREQ(i.texts[PNG_TITLE], ""); }},
        {"unknown keyword is an extra chunk", With(Text("Comment", "hi")),
         [](const PngInfo &i) {
             EXPECT_STREQ(i.extraFile, "pngextra.tmp");
             for (char *t : i.texts) EXPECT_EQ(t, nullptr);
         }},
        {"sBIT is an extra chunk", With(pt_Chunk("sBIT", {8})),
         [](const PngInfo &i) { EXPECT_STREQ(i.extraFile, "pngextra.tmp"); }},
        {"unknown, fourth letter lower case: extra", With(pt_Chunk("abcd", Bytes(20000, 1))),
         [](const PngInfo &i) { EXPECT_STREQ(i.extraFile, "pngextra.tmp"); }},
        {"unknown, fourth letter upper case: skipped", With(pt_Chunk("abcD", Bytes(10, 1))),
         [](const PngInfo &i) { EXPECT_EQ(i.extraFile, nullptr); }},
        {"unknown critical chunk skipped", With(pt_Chunk("ABCD", Bytes(10, 1))),
         [](const PngInfo &i) { EXPECT_EQ(i.extraFile, nullptr); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        PngInfo info;
        PngRun run = pt_Read(c.file, &info);
        ASSERT_EQ(run.result, 0);
        // However long or damaged the chunk before it, the reader must stand exactly at the next
        // chunk afterwards; the unchanged pixels prove it.
        EXPECT_EQ(run.pixels, pt_Expected(Small()));
        c.check(info);
        png_FreeInfo(&info);
    }
}

TEST(PngChunks, PrefixAndUncheckedChecksums) {
    PngPicture p = Small(2);
    Bytes good = pt_Png(p);
    Bytes prefixed = Bytes(128, 0xAB) + good;
    Bytes badCrcs = good;
    // Every chunk's CRC damaged: IHDR at 8, IDAT after it, IEND last.
    for (size_t at = 8; at + 12 <= badCrcs.size();) {
        // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. IHDR at 8 has 13
        // data bytes, so its CRC starts at 8 + 8 + 13 = 29 and the next chunk at 8 + 12 + 13 = 33.
        uint32_t length = (uint32_t)badCrcs[at] << 24 | badCrcs[at + 1] << 16 | badCrcs[at + 2] << 8 | badCrcs[at + 3];
        badCrcs[at + 8 + length] ^= 0xFF;
        at += 12 + length;
    }
    Bytes data = pt_Compress(pt_ImageData(p));
    // The checksum closes the zlib stream, so changing the last byte leaves the compressed data
    // itself intact.
    data[data.size() - 1] ^= 0x0F;  // Adler-32
    Bytes badAdler = pt_PngFromData(p, data);
    for (const Bytes *file : {&good, &prefixed, &badCrcs, &badAdler}) {
        PngRun run = pt_Read(*file);
        ASSERT_EQ(run.result, 0);
        EXPECT_EQ(run.pixels, pt_Expected(p));
    }
}

}  // namespace
