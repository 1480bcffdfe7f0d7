// The animation file's text form (tools/datpack/ani_text) and the tool's reading of the binary
// (tools/datpack/ani_file): exact both ways for every value the binary holds, a hand-written
// text read as meant, and one clear fault naming its line for each kind of bad text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tools/datpack/ani_file.h"
#include "tools/datpack/ani_text.h"

namespace {

// Zeroes the whole field first, so shorter names are padded. The copy goes by the string's size,
// so zero bytes inside it survive; it must not exceed ANI_NAME_SIZE.
void SetName(uint8_t *field, const std::string &bytes) {
    memset(field, 0, ANI_NAME_SIZE);
    memcpy(field, bytes.data(), bytes.size());
}

// All four arrays get one element per frame, so frames has to equal the frame count of the file
// the sprite joins.
AniSprite Sprite(const std::string &picture, int frames) {
    AniSprite s = AniSprite();
    SetName(s.picture, picture);
    s.x.assign(frames, 0), s.y.assign(frames, 0), s.angle.assign(frames, 0), s.hidden.assign(frames, 0);
    return s;
}

// File -> bytes -> text -> file -> bytes gives the same bytes, and that file's text is the
// same text; the bytes read back by anf_Read give them again.
void ExpectExactBothWays(const AniFile &file) {
    std::vector<uint8_t> bytes = anf_Bytes(file);
    std::string text, again, why;
    // A failing ASSERT leaves only this helper, so a test that calls it several times still makes
    // its later calls.
    ASSERT_TRUE(ant_Write(file, &text, &why)) << why;
    AniFile parsed;
    ASSERT_TRUE(ant_Read(text, "t.txt", &parsed, &why)) << why << "\n" << text;
    // Comparing bytes is stricter than comparing floats: -0.0f == 0.0f holds, but their bytes
    // differ.
    EXPECT_EQ(anf_Bytes(parsed), bytes);
    ASSERT_TRUE(ant_Write(parsed, &again, &why)) << why;
    EXPECT_EQ(again, text);
    AniFile read;
    ASSERT_TRUE(anf_Read(bytes.data(), bytes.size(), &read, &why)) << why;
    EXPECT_EQ(anf_Bytes(read), bytes);
}

// Six sprites of four frames carry extreme floats and awkward names through the round trip, then
// two files with nothing per frame to store.
TEST(AniText, EdgeValuesAndOddNamesRoundTripExactly) {
    AniFile file = AniFile();
    // The explicit length 7 is needed: built from the literal alone, the string would stop at the
    // zero and hold just "an".
    SetName(file.name, std::string("an\0junk", 7));  // bytes after the terminator are kept
    file.frames = 4;
    // Covers a signed zero, fractions with no exact binary form, the smallest denormal and normal
    // values, both extremes, and numbers where a short decimal could round to a neighbour.
    const float values[] = {-0.0f, 0.1f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(), 16777216.0f, 0.96f, 1e9f,
                            -123.456f, 1e-7f, 255.99998f, std::numeric_limits<float>::min()};
    // In turn: a name filling all nine bytes with no terminator, a space, characters with a
    // meaning in the text form, an empty name, bytes that are not plain text, and a lone dash.
    const char *pictures[] = {"abcdefghi", "a b", "q\"\\#", "", "\xff\x01z", "-"};
    for (size_t p = 0; p < sizeof pictures / sizeof pictures[0]; p++) {
        AniSprite s = Sprite(pictures[p], file.frames);
        s.startX = 65535, s.startY = (uint16_t)p;
        for (int f = 0; f < file.frames; f++) {
            // Each sprite takes four neighbouring values from a start that moves by 3, 5 or 7 per
            // sprite. For x the starts are 0, 3, 6, 9, 0, 3, so the six sprites together put all
            // twelve values through x, and likewise through y and angle.
            s.x[f] = values[(p * 3 + f) % 12];
            s.y[f] = values[(p * 5 + f + 1) % 12];
            s.angle[f] = values[(p * 7 + f + 2) % 12];
            // Gives 0, 1, 2, 255: hidden has to survive as a whole byte, not just as a yes or no.
            s.hidden[f] = (uint8_t)(f == 3 ? 255 : f);
        }
        file.sprites.push_back(s);
    }
    ExpectExactBothWays(file);
    // No sprites and no frames are files too.
    file.sprites.clear();
    // The file still declares 4 frames here, with no sprite to hold them; the next call has the
    // opposite, a sprite with no frames.
    ExpectExactBothWays(file);
    file.frames = 0;
    file.sprites.push_back(Sprite("a", 0));
    ExpectExactBothWays(file);
}

// Random bit patterns rather than random numbers, so that tiny and huge exponents come up as often
// as ordinary ones. It is a sample: 3 sprites x 3 arrays x 3000 frames give 27000 values, and the
// fixed seed repeats them on each run.
TEST(AniText, EveryFiniteFloatPatternRoundTrips) {
    std::mt19937 random(12345);
    AniFile file = AniFile();
    SetName(file.name, "random");
    file.frames = 3000;
    for (int n = 0; n < 3; n++) {
        AniSprite s = Sprite("s", file.frames);
        for (std::vector<float> *values : {&s.x, &s.y, &s.angle}) {
            for (float &v : *values) {
                // Draws again on infinities and NaNs, which ant_Write refuses.
                do {
                    uint32_t bits = random();
                    memcpy(&v, &bits, 4);
                } while (!std::isfinite(v));
            }
        }
        file.sprites.push_back(s);
    }
    ExpectExactBothWays(file);
}

TEST(AniText, HandWrittenTextIsReadAsMeant) {
    // Packs in what an editor or a person may leave: a UTF-8 byte order mark, both line endings,
    // runs of spaces, a tab, a blank line, trailing comments and a last line with no newline.
    const std::string text =
        "\xEF\xBB\xBF# made by hand\r\n"
        "animation   orbs frames 2 sprites 2  # two frames\r\n"
        "\n"
        "sprite orb\n"
        "0\t+1.50  1e2 -.5 0\n"
        "1 3 4. 128 1 # hidden\n"
        "sprite \"my \\x41\" start 7 8\n"
        "0 0 0 0 0\n"
        "1 0 0 0 0";
    AniFile file;
    std::string why;
    ASSERT_TRUE(ant_Read(text, "t.txt", &file, &why)) << why;
    ASSERT_EQ(file.frames, 2);
    ASSERT_EQ(file.sprites.size(), 2u);
    // Compares all nine bytes, so the zero padding after "orbs" is checked too; the length 9 keeps
    // the zeros in the expected string.
    EXPECT_EQ(std::string((const char *)file.name, ANI_NAME_SIZE), std::string("orbs\0\0\0\0\0", 9));
    const AniSprite &a = file.sprites[0], &b = file.sprites[1];
    EXPECT_EQ(std::string((const char *)a.picture), "orb");
    // The first sprite line has no start part, which reads as 0 0.
    EXPECT_EQ(a.startX, 0);
    EXPECT_EQ(a.startY, 0);
    EXPECT_EQ(a.x, (std::vector<float>{1.5f, 3}));
    // Written as 1e2 and "4." in the text: exponents and a bare trailing point are accepted, as
    // are "+1.50" and "-.5" in the neighbouring columns.
    EXPECT_EQ(a.y, (std::vector<float>{100, 4}));
    EXPECT_EQ(a.angle, (std::vector<float>{-0.5f, 128}));
    EXPECT_EQ(a.hidden, (std::vector<uint8_t>{0, 1}));
    // The doubled backslash puts the escape \x41 itself into the text, so ant_Read has to turn it
    // into "A", not the C++ compiler.
    EXPECT_EQ(std::string((const char *)b.picture), "my A");
    EXPECT_EQ(b.startX, 7);
    EXPECT_EQ(b.startY, 8);
}

TEST(AniText, BadTextGivesOneFaultNamingItsLine) {
    const std::string head = "animation a frames 2 sprites 1\nsprite p\n";
    struct Case {
        const char *why;
        std::string text;
        // Counted from 1. A fault found only at the end of the text names the last line, as in the
        // comments-only case, where it is 2.
        int line;
        // A fragment of the fault, enough to tell it from the others.
        const char *says;
    } cases[] = {
        {"empty", "", 1, "no header"},
        {"comments only", "# nothing\n\n", 2, "no header"},
        {"header not first", "sprite p\n", 1, "starts with the header"},
        {"header missing a field", "animation a frames 2\n", 1, "the header is 'animation NAME frames F sprites S'"},
        {"header keyword misspelt", "animation a frame 2 sprites 1\n", 1, "the header is"},
        {"second header", head + "animation a frames 2 sprites 1\n", 3, "a second 'animation' header"},
        {"frame line missing a field", head + "0 1 2 3\n", 3, "a frame line is 'FRAME X Y ANGLE HIDE' (this line has 4"},
        {"frame line with an extra field", head + "0 1 2 3 0 9\n", 3, "(this line has 6 fields)"},
        {"x not a number", head + "0 abc 2 3 0\n", 3, "x 'abc' is not a number"},
        {"y a word for not-a-number", head + "0 1 nan 3 0\n", 3, "y 'nan' is not a number"},
        {"angle infinite", head + "0 1 2 inf 0\n", 3, "angle 'inf' is not a number"},
        {"x beyond a float", head + "0 1e39 2 3 0\n", 3, "x 1e39 is beyond a float's range"},
        {"hide a fraction", head + "0 1 2 3 0.5\n", 3, "hide '0.5' is not a whole number"},
        {"hide out of range", head + "0 1 2 3 256\n", 3, "hide 256 is out of range (0 .. 255)"},
        {"frame out of order", head + "1 0 0 0 0\n", 3, "frame 1 where frame 0 of sprite 1 (p) comes next"},
        {"too many frames", head + "0 0 0 0 0\n1 0 0 0 0\n2 0 0 0 0\n", 5, "one frame too many"},
        {"frame before a sprite", "animation a frames 2 sprites 1\n0 0 0 0 0\n", 2, "before the first sprite line"},
        {"unknown line", head + "sprit q\n", 3, "'sprit' begins neither a sprite line"},
        {"sprite with too few frames", head + "0 0 0 0 0\nsprite q\n", 4, "a new sprite after 1 of the 2 frames"},
        {"text ends inside a sprite", head + "0 0 0 0 0", 3, "the text ends after 1 of the 2 frames of sprite 1 (p)"},
        {"fewer sprites than the header",
         "animation a frames 0 sprites 2\nsprite p\n", 2, "the header says 2 sprites, the text has 1"},
        {"more sprites than the header", "animation a frames 0 sprites 1\nsprite p\nsprite q\n", 3,
         "sprite 2, but the header says 1 sprites"},
        {"sprite line with a half start", head.substr(0, 31) + "sprite p start 1\n", 2, "a sprite line is"},
        {"frames out of range", "animation a frames 65536 sprites 0\n", 1, "frames 65536 is out of range (0 .. 65535)"},
        {"sprites out of range", "animation a frames 1 sprites 65535\n", 1, "sprites 65535 is out of range"},
        {"negative start", "animation a frames 0 sprites 1\nsprite p start -1 0\n", 2, "start x -1 is out of range"},
        {"start too large", "animation a frames 0 sprites 1\nsprite p start 0 99999999999999999999\n", 2,
         "start y 99999999999999999999 is out of range"},
        {"file too large", "animation a frames 65535 sprites 65534\n", 1, "more than the 64 MiB"},
        {"name too long", "animation abcdefghij frames 0 sprites 0\n", 1, "'abcdefghij' is longer than 9 bytes"},
        {"unclosed quote", "animation \"ab frames 0 sprites 0\n", 1, "without its closing quote"},
        {"bad escape", "animation \"a\\q\" frames 0 sprites 0\n", 1, "a backslash in a quoted name"},
        {"quote inside a word", "animation a\"b frames 0 sprites 0\n", 1, "a quote inside a word"},
        {"control byte", "animation a frames 0 sprites 0\n\x01\n", 2, "byte 0x01 is not text"},
        {"quoted number", head + "\"0\" 0 0 0 0\n", 3, "begins neither"},
    };
    for (const Case &c : cases) {
        AniFile file;
        std::string why;
        EXPECT_FALSE(ant_Read(c.text, "anim.txt", &file, &why)) << c.why;
        std::string prefix = "anim.txt:" + std::to_string(c.line) + ": ";
        // Compares just the start of the message, so the file name and line number must come
        // first.
        EXPECT_EQ(why.compare(0, prefix.size(), prefix), 0) << c.why << ": " << why;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.why << ": " << why;
    }
}

// Every cut of a file, a byte too many, and counts the bytes cannot hold fail with a reason;
// the reads stay inside the bytes given (the sanitizer build checks that).
TEST(AniText, DamagedBinariesAreRefused) {
    // Two sprites of three frames, so the cuts below fall in the header, inside a sprite and
    // between sprites.
    AniFile file = AniFile();
    SetName(file.name, "cut");
    file.frames = 3;
    file.sprites = {Sprite("a", 3), Sprite("b", 3)};
    std::vector<uint8_t> bytes = anf_Bytes(file);
    // Stops one short of the full size, since the whole file is valid.
    for (size_t size = 0; size < bytes.size(); size++) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + size);  // its own buffer, so ASan sees the end
        AniFile read;
        std::string why;
        EXPECT_FALSE(anf_Read(cut.data(), cut.size(), &read, &why)) << size;
        EXPECT_FALSE(why.empty());
    }
    // The last case is a nine-byte name followed by two counts of 0xffff. It is reported as 65534
    // sprites, so the stored layer count is one more than the sprites, and a file without sprites
    // has layer count 1, not 0.
    struct Case {
        const char *why;
        std::vector<uint8_t> bytes;
        const char *says;
    } cases[] = {
        {"a byte after the last sprite", bytes, "bytes after the last sprite"},
        {"layer count 0", std::vector<uint8_t>(bytes.begin(), bytes.begin() + ANI_HEADER_SIZE), "layer count 0"},
        {"counts far beyond the bytes", {'h', 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff},
         "the file ends inside sprite 1: 65535 frames and 65534 sprites need"},
    };
    // The table holds its own copies of the bytes, so these edits touch one case each.
    cases[0].bytes.push_back(0);
    cases[1].bytes[ANI_LAYERS_AT] = 0;
    for (const Case &c : cases) {
        AniFile read;
        std::string why;
        EXPECT_FALSE(anf_Read(c.bytes.data(), c.bytes.size(), &read, &why)) << c.why;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.why << ": " << why;
    }
    // Values the text has no form for.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
        // Put in the second sprite's last frame. The message says "sprite 2" and "frame 2" because
        // sprites are counted from 1 and frames from 0.
        file.sprites[1].angle[2] = bad;
        std::string text, why;
        EXPECT_FALSE(ant_Write(file, &text, &why));
        EXPECT_NE(why.find("sprite 2 (b), frame 2: angle is"), std::string::npos) << why;
    }
}

}  // namespace
