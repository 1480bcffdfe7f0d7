// Archive lookups: prefix and lower-casing, sizes and offsets, duplicates, damaged directories.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "base/archive.h"
#include "support/fixtures.h"
#include "video/screen.h"

namespace {

// Gives each test an open archive of four entries, one name occurring twice with different
// contents so that a lookup shows which it found.
class ArchiveTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        fx_OpenArchive(dir / "a.dat", {{"01/tb.png", fx_Text("first")},
                                       {"02/x.pal", fx_Text("pal")},
                                       {"01/tb.png", fx_Text("second!")},
                                       {"17/last.bin", fx_Text("0123456789")}});
    }
    // Three bytes are enough to tell the entries apart: the duplicates read "fir" and "sec".
    // "<null>" keeps a failed open distinct from an empty entry.
    static std::string ReadOpen(const char *name) {
        FILE *f = dat_Open(name);
        if (!f) return "<null>";
        char buf[4] = {0};
        size_t n = fread(buf, 1, 3, f);
        fclose(f);
        return std::string(buf, n);
    }
};

TEST_F(ArchiveTest, OpenLowersTheNameButNotThePrefix) {
    struct Case { const char *prefix, *name, *expect; } cases[] = {
        {"", "01/Tb.PNG", "fir"},      // lowered, first duplicate wins
        {"", "Tb.PNG", "<null>"},        // needs the directory
        {"01/", "Tb.PNG", "fir"},      // prefix supplies it
        {"02/", "01/tb.png", "<null>"},  // looks for 02/01/tb.png
        {"02/", "X.PAL", "pal"},
        {"01/", "", "<null>"},
    };
    for (const Case &c : cases) {
        dat_SetDir(c.prefix);
        EXPECT_EQ(ReadOpen(c.name), c.expect) << c.prefix << c.name;
    }
    // The prefix stays set between calls, so it is cleared for whatever runs next.
    dat_SetDir("");
}

TEST_F(ArchiveTest, SizeAndOffsetIgnoreThePrefix) {
    dat_SetDir("02/");
    // A 4-byte count, then four directory records of 20 bytes: the first entry's data begins at
    // 84.
    size_t dataStart = 4 + 4 * 20;
    EXPECT_EQ(dat_Size("01/TB.png"), 5);
    EXPECT_EQ(dat_Offset("01/tb.png"), (int)dataStart);
    EXPECT_EQ(dat_Size("17/last.bin"), 10);  // last entry: file size minus offset
    // Found only if the prefix 02/ were applied; an unknown name gives 0.
    EXPECT_EQ(dat_Size("x.pal"), 0);
    EXPECT_EQ(dat_Offset("nothing"), 0);
    dat_SetDir("");
}

// Both streams are open at once, and reading the first to its end must not move the second.
TEST_F(ArchiveTest, StreamsAreIndependentAndEndAtTheirEntry) {
    FILE *a = dat_Open("02/x.pal");
    FILE *b = dat_Open("17/last.bin");
    ASSERT_TRUE(a && b);
    char buf[8] = {0};
    EXPECT_EQ(fread(buf, 1, 8, a), 3u);  // its own 3 bytes, never the next entry's
    EXPECT_EQ(std::string(buf, 3), "pal");
    EXPECT_TRUE(feof(a));
    EXPECT_EQ(fgetc(b), '0');
    fclose(a);
    fclose(b);
}

TEST_F(ArchiveTest, SeeksAndPositionsAreTheEntrysOwn) {
    FILE *f = dat_Open("01/tb.png");  // "first", followed by "pal"
    ASSERT_TRUE(f);
    EXPECT_EQ(ftell(f), 0);
    ASSERT_EQ(fseek(f, 0, SEEK_END), 0);
    EXPECT_EQ(ftell(f), 5);
    // The archive's next byte is the "p" of "pal", which must not show through.
    EXPECT_EQ(fgetc(f), EOF);
    // From 5 back to 3, the "s" of "first".
    ASSERT_EQ(fseek(f, -2, SEEK_END), 0);
    EXPECT_EQ(fgetc(f), 's');
    ASSERT_EQ(fseek(f, 1, SEEK_SET), 0);
    EXPECT_EQ(fgetc(f), 'i');
    // The read of "i" left the position at 2, so one further is 3, "s" again.
    ASSERT_EQ(fseek(f, 1, SEEK_CUR), 0);
    EXPECT_EQ(fgetc(f), 's');
    EXPECT_NE(fseek(f, -1, SEEK_SET), 0);    // before the entry
    ASSERT_EQ(fseek(f, 100, SEEK_SET), 0);  // past its end reads nothing
    EXPECT_EQ(fgetc(f), EOF);
    fclose(f);
}

// A palette entry must hold 768 bytes of its own, whether the archive ends after it or not.
TEST(ArchivePalette, ShortEntriesAreRefused) {
    TempDir dir;
    Bytes whole(768), rest(768, 7);
    for (size_t i = 0; i < whole.size(); i++) whole[i] = (uint8_t)(i % 64);
    Bytes cut(whole.begin(), whole.end() - 1);
    // cut.pal is one byte short but followed by more data, so reading on would find a 768th byte;
    // last.pal is as short with nothing behind it.
    fx_OpenArchive(dir / "a.dat", {{"whole.pal", whole}, {"cut.pal", cut}, {"rest", rest}, {"last.pal", cut}});
    struct Case { const char *name; bool loads; } cases[] = {
        {"whole.pal", true}, {"cut.pal", false}, {"last.pal", false}};
    for (const Case &c : cases) {
        Palette *palette = pal_Load(c.name);
        EXPECT_EQ(palette != nullptr, c.loads) << c.name;
        if (palette) {
            EXPECT_EQ(Bytes(palette->rgb, palette->rgb + 768), whole);
        }
        // Freeing null does nothing, so refused entries need no case of their own.
        free(palette);  // allocated with malloc
    }
}

TEST(ArchiveInit, RejectsDirectoriesThatDoNotFitTheFile) {
    TempDir dir;
    Bytes good = fx_ArchiveBytes({{"a", fx_Text("xy")}, {"b", fx_Text("z")}});
    // Returns a copy of the good archive with the four bytes at the given place replaced by v,
    // lowest byte first.
    auto with = [&](size_t at, uint32_t v) {
        Bytes b = good;
        for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
        return b;
    };
    // In the good archive the data starts at 44, after the count and two records, whose offsets
    // sit at 4 and 24. "a" is at 44, "b" at 46, and the file ends at 47. So 10 points into the
    // directory, while 47 is within the file but beyond the offset of "b".
    struct Case { const char *why; Bytes bytes; int expect; } cases[] = {
        {"well formed", good, 1},
        {"empty archive", Bytes{0, 0, 0, 0}, 1},
        {"count beyond the file", with(0, 3), 0},
        {"huge count", with(0, 0xFFFFFFFF), 0},
        {"offset past the end", with(24, 1000), 0},
        {"offset inside the directory", with(4, 10), 0},
        {"offsets decreasing", with(4, 47), 0},
        {"shorter than a count", Bytes{1, 0}, 0},
    };
    for (const Case &c : cases) {
        fx_WriteFile(dir / "x.dat", c.bytes);
        EXPECT_EQ(dat_Init((dir / "x.dat").c_str()), c.expect) << c.why;
    }
    EXPECT_EQ(dat_Init((dir / "missing.dat").c_str()), 0);
}

// A 20-byte record less its 4-byte offset leaves 16 for the name, which this one fills with no
// room for a zero.
TEST(ArchiveInit, NameWithoutTerminatorIsSixteenCharacters) {
    TempDir dir;
    Bytes bytes = fx_ArchiveBytes({{"abcdefghijklmnop", fx_Text("data")}});
    fx_WriteFile(dir / "x.dat", bytes);
    ASSERT_EQ(dat_Init((dir / "x.dat").c_str()), 1);
    EXPECT_STREQ(dat_Name(0), "abcdefghijklmnop");
    EXPECT_EQ(dat_Size("abcdefghijklmnop"), 4);
    // A seventeenth character must make the name different, not be cut off and match.
    EXPECT_EQ(dat_Size("abcdefghijklmnopq"), 0);
}

}  // namespace
