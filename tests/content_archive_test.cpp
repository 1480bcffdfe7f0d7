// The built demo content: the archive beside the program holds every start-up asset and
// every scene directory, each name fits the directory record, and the script has every
// scene section.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/archive.h"
#include "support/fixtures.h"
#include "tools/music/analysis.h"
#include "values/music_table.h"

namespace {

const std::string binaryDir = BRUM_BINARY_DIR;

// Existence means the file can be opened for reading, so an unreadable file counts as absent.
bool Exists(const std::string &path) {
    FILE *f = fopen(path.c_str(), "rb");
    if (f) fclose(f);
    return f != nullptr;
}

// Opens the built archive afresh before each test. A build with no archive skips the test, while
// an archive that is there but does not open fails it; either way the test body does not run.
class ContentArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Exists(binaryDir + "/brumtolin.dat"))
            GTEST_SKIP() << "content not built (BRUM_CONTENT=OFF)";
        ASSERT_EQ(dat_Init((binaryDir + "/brumtolin.dat").c_str()), 1);
        dat_SetDir("");
    }
};

TEST_F(ContentArchiveTest, HoldsEveryStartUpAssetWithItsSize) {
    // Both bounds are inclusive. Palettes have equal bounds because 256 colours of 3 bytes are
    // exactly 768 bytes.
    struct Asset { const char *name; int minSize, maxSize; } assets[] = {
        {"01/tb.png", 100, 1 << 20},       {"01/tm.png", 100, 1 << 20},
        {"01/tf.png", 100, 1 << 20},       {"01/lepo1.3ds", 1000, 1 << 24},
        {"01/lepo1.pal", 768, 768},        {"01/brumtol.png", 100, 1 << 21},
        {"01/brumtol.pal", 768, 768},      {"17/titbkg.png", 100, 1 << 21},
        {"17/my.pal", 768, 768},
    };
    for (const Asset &a : assets) {
        int size = dat_Size(a.name);
        EXPECT_GE(size, a.minSize) << a.name;
        EXPECT_LE(size, a.maxSize) << a.name;
        FILE *f = dat_Open(a.name);
        // Fatal, since the reads below need an open stream; the assets after a missing one are
        // then not checked.
        ASSERT_NE(f, nullptr) << a.name;
        unsigned char head[8] = {0};
        // The smallest lower bound above is 100 bytes, so a full 8 must be readable. Reading them
        // through the returned stream also shows that it starts at the asset's own first byte.
        ASSERT_EQ(fread(head, 1, 8, f), 8u) << a.name;
        fclose(f);
        if (strstr(a.name, ".png")) {
            EXPECT_EQ(memcmp(head, "\x89PNG\r\n\x1a\n", 8), 0) << a.name;
        }
        if (strstr(a.name, ".3ds")) {
            // A 3DS file opens with the chunk id 0x4D4D, stored low byte first: 0x4D | 0x4D << 8.
            EXPECT_EQ(head[0] | head[1] << 8, 0x4D4D) << a.name;
        }
    }
}

TEST_F(ContentArchiveTest, EveryNameFitsAndEverySceneHasItsDirectoryAndPalette) {
    ASSERT_GT(dat_Count(), 0);
    std::set<std::string> dirs;
    for (int i = 0; i < dat_Count(); i++) {
        std::string name = dat_Name(i);
        // One less than the field's size, leaving room for a terminating zero.
        EXPECT_LE(name.size(), (size_t)DAT_NAME_SIZE - 1) << name;
        EXPECT_GT(dat_EntrySize(i), 0u) << name;
        for (char c : name) EXPECT_FALSE(c >= 'A' && c <= 'Z') << name;
        // Collects the two-character directory with its slash: "02/pal.pal" gives "02/". The
        // length test comes first, so name[2] is there to read.
        if (name.size() > 3 && name[2] == '/') dirs.insert(name.substr(0, 3));
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pal") == 0) {
            EXPECT_EQ(dat_EntrySize(i), 768u) << name;
        }
    }
    const char *scenes[] = {"02/", "03/", "06/", "07/", "08/", "09/",
                            "10/", "11/", "13/", "14/", "17/"};
    for (const char *dir : scenes) {
        EXPECT_TRUE(dirs.count(dir)) << dir;
        // Directory 17 has its palette under another name, my.pal, which the start-up asset test
        // checks.
        if (strcmp(dir, "17/") != 0) {
            EXPECT_EQ(dat_Size((std::string(dir) + "pal.pal").c_str()), 768) << dir;
        }
    }
}

TEST_F(ContentArchiveTest, ScriptHasEverySceneSectionAndMusicIsLongEnough) {
    std::ifstream script(binaryDir + "/brumtolin.plg");
    ASSERT_TRUE(script.good());
    std::set<std::string> sections;
    std::string line;
    while (std::getline(script, line))
        if (line.compare(0, 5, "scene") == 0) sections.insert(line.substr(0, 11));
    for (const char *s : {"scene02.plg", "scene03.plg", "scene06.plg", "scene07.plg", "scene08.plg",
                          "scene09.plg", "scene10.plg", "scene11.plg", "scene13.plg", "scene14.plg",
                          "scene17.plg"})
        EXPECT_TRUE(sections.count(s)) << s;
    // 160 kbit/s: about 20 000 bytes a second; the track must outlast the end picture.
    std::ifstream mp3(binaryDir + "/brumtolin.mp3", std::ios::binary | std::ios::ate);
    ASSERT_TRUE(mp3.good());
    // Opened at its end, the stream's position is the file size: at least 106 seconds' worth, over
    // 2,120,000 bytes. A failed tellg gives -1 and fails here too.
    EXPECT_GT((long)mp3.tellg(), 106L * 20000);
}

// The archive's music table was made from the track beside it; its tempo is the composed one
// and its beats lie on the composed beats wherever the drums play (build/content/beats.txt,
// written by the music's generator: seconds and the section's drums a line).
TEST_F(ContentArchiveTest, MusicTableKeepsTheComposedBeats) {
    std::string why;
    std::shared_ptr<const MusicTable> table = mt_Load(&why);
    ASSERT_TRUE(table) << why;
    Bytes mp3 = fx_ReadFile(binaryDir + "/brumtolin.mp3");
    // Size and checksum tie the table to this very track, so music rebuilt without its table fails
    // here.
    EXPECT_EQ(table->trackSize, mp3.size());
    EXPECT_EQ(table->trackCrc, mt_TrackCrc(mp3.data(), mp3.size()));
    std::ifstream composed(binaryDir + "/content/beats.txt");
    ASSERT_TRUE(composed.good());
    std::vector<uint32_t> all;
    std::vector<double> drummed;
    std::string line;
    while (std::getline(composed, line)) {
        if (line.empty() || line[0] == '#') continue;
        double seconds = 0;
        char drums[32] = "";
        // Both fields must parse; %31s leaves the last byte of drums for the terminator.
        ASSERT_EQ(sscanf(line.c_str(), "%lf %31s", &seconds, drums), 2) << line;
        // Whole microseconds, the unit of the table's beats: 0.5 s becomes 500000. The opening's
        // beats stay in this list for the tempo.
        all.push_back((uint32_t)std::llround(seconds * 1e6));
        // The opening builds up without a beat to follow until its last bar.
        if (strcmp(drums, "build") != 0) drummed.push_back(seconds);
    }
    // Without enough beats the final comparison would prove little; with none it would pass as 0
    // == 0.
    ASSERT_GT(drummed.size(), 150u);
    EXPECT_NEAR(table->bpm, ana_Tempo(all), 0.5);
    size_t near = 0;
    double worst = 0;
    for (double beat : drummed) {
        // Stays this large if the table has no beats, so nothing counts as near and the test
        // fails.
        double closest = 1e9;
        for (uint32_t b : table->beats) closest = std::min(closest, std::fabs(b / 1e6 - beat));
        worst = std::max(worst, closest);
        // Adds 1 for a match within 20 ms: a beat composed at 12.000 s matches one at 12015000 but
        // not one at 12025000.
        near += closest <= 0.020;
    }
    EXPECT_EQ(near, drummed.size()) << "the farthest composed beat is " << worst * 1000 << " ms from the table's";
}

}  // namespace
