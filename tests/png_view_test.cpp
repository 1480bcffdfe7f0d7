// datpack view: what the PNG loader makes of an archive picture, as PGM indices or as a PPM
// through a palette entry, the same as a PNG, and a non-zero exit naming the failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "png/png.h"
#include "support/png_support.h"

namespace {

// Runs the datpack program as a separate process on a small archive and inspects the files it
// writes, its exit status and its messages. The fixture builds the archive anew for each test. The
// archive holds a 3 x 2 palette picture whose pixels are the indices 0 to 5, a full palette, a
// palette that is too short and an entry that is no PNG.
const std::string datpack = std::string(BRUM_BINARY_DIR) + "/datpack";

class PngView : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        // The skip also returns from SetUp, and the test body then does not run.
        if (access(datpack.c_str(), X_OK) != 0) GTEST_SKIP() << "datpack not built";
        PngPicture p;
        p.width = 3;
        p.height = 2;
        p.colourType = 3;
        // The index equals the pixel's position in row order, so expected pixels are simply 0, 1,
        // 2 and so on.
        p.sample = [](uint32_t x, uint32_t y, int) { return (int)(x + 3 * y); };
        Bytes palette(768, 0);
        for (int i = 0; i < 256; i++) {
            // Palette components run from 0 to 63. Red follows the index while green is full and
            // blue 0, so swapped channels would show.
            palette[i * 3] = (uint8_t)(i % 64);
            palette[i * 3 + 1] = 63;
            palette[i * 3 + 2] = 0;
        }
        fx_WriteFile(dir / "a.dat", fx_ArchiveBytes({{"01/pic.png", pt_Png(p)},
                                                     {"01/pic.pal", palette},
                                                     {"01/short.pal", Bytes(100, 1)},
                                                     {"01/bad.png", fx_Text("GIF89a")}}));
    }
    // The arguments go into the command line unquoted, so paths must not contain spaces. Error
    // output is merged into the captured text, where the failure messages are looked for.
    int View(const std::string &args, std::string *output = nullptr) {
        return fx_Run(datpack + " view " + dir / "a.dat" + " " + args + " 2>&1", output);
    }
};

TEST_F(PngView, WritesIndicesOrColours) {
    // The entry is stored as 01/pic.png, so this also checks that letter case is ignored in entry
    // names.
    ASSERT_EQ(View("01/PIC.png " + dir / "i.pgm"), 0);
    std::string header = "P5\n3 2\n255\n";
    Bytes expect(header.begin(), header.end());
    for (uint8_t i = 0; i < 6; i++) expect.push_back(i);
    EXPECT_EQ(fx_ReadFile(dir / "i.pgm"), expect);

    ASSERT_EQ(View("01/pic.png " + dir / "c.ppm --pal 01/pic.pal"), 0);
    header = "P6\n3 2\n255\n";
    expect.assign(header.begin(), header.end());
    for (int i = 0; i < 6; i++) {
        // Integer division rounds down: index 1 gives 4 and index 5 gives 1275 / 63 = 20.
        expect.push_back((uint8_t)(i * 255 / 63));  // 0..63 scaled to 0..255
        expect.push_back(255);
        expect.push_back(0);
    }
    EXPECT_EQ(fx_ReadFile(dir / "c.ppm"), expect);
}

// The PNG, read by the engine's own reader, holds the picture's indices, and with --pal the
// palette entry as its PLTE: each pixel's colour is the PPM's.
TEST_F(PngView, PngHoldsTheIndicesAndThePalette) {
    ASSERT_EQ(View("01/pic.png " + dir / "c.ppm --pal 01/pic.pal"), 0);
    Bytes ppm = fx_ReadFile(dir / "c.ppm");
    const Bytes indices = {0, 1, 2, 3, 4, 5};
    struct Case {
        std::string args;
        // The upper-case extension of the second output must select the PNG format too.
        bool palette;
    } cases[] = {{"01/pic.png " + dir / "c.png --pal 01/pic.pal", true}, {"01/pic.png " + dir / "g.PNG", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        ASSERT_EQ(View(c.args), 0);
        PngInfo info;
        PngRun run = pt_Read(fx_ReadFile(dir / (c.palette ? "c.png" : "g.PNG")), &info);
        ASSERT_EQ(run.result, 0);
        EXPECT_EQ(info.width, 3u);
        EXPECT_EQ(info.height, 2u);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.paletteFlag, c.palette ? 1 : 0);
        EXPECT_EQ(run.pixels, indices);
        if (c.palette) {
            ASSERT_EQ(info.paletteCount, 256);
            EXPECT_EQ(info.palette[63][0], 255);  // 0..63 scaled to 0..255
            EXPECT_EQ(info.palette[200][1], 255);
            // The last 18 bytes of the PPM are its 6 pixels of 3 bytes, so pixel 2 starts 12 bytes
            // before the end. Counting from the end avoids parsing the header.
            for (size_t i = 0; i < indices.size(); i++)
                EXPECT_EQ(Bytes(info.palette[indices[i]], info.palette[indices[i]] + 3),
                          Bytes(ppm.end() - 18 + 3 * i, ppm.end() - 15 + 3 * i))
                    << i;
        }
        // Passing info to pt_Read leaves its contents to the caller, so they are freed here in
        // each round.
        png_FreeInfo(&info);
    }
}

TEST_F(PngView, FailuresExitNonZeroNamingThem) {
    struct Case {
        std::string args, says;
    } cases[] = {
        {"01/none.png " + dir / "x.pgm", "no entry '01/none.png'"},
        {"01/bad.png " + dir / "x.pgm", "not a PNG file"},
        {"01/pic.png " + dir / "x.pgm --pal 01/none.pal", "no palette entry '01/none.pal'"},
        {"01/pic.png " + dir / "x.pgm --pal 01/short.pal", "shorter than 768 bytes"},
        {"01/pic.png", "view takes"},
    };
    for (const Case &c : cases) {
        std::string output;
        EXPECT_NE(View(c.args, &output), 0) << c.args;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        // The cases share this path, so a failed run that left output behind would also make the
        // later cases fail.
        EXPECT_TRUE(fx_ReadFile(dir / "x.pgm").empty()) << c.args;
    }
}

}  // namespace
