// The archive tool: create -> list -> extract round trip, and its refusals; animation files
// to text and back, byte for byte, with the engine's reading of them, and their refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/archive.h"
#include "streams/animation.h"
#include "support/fixtures.h"
#include "tools/datpack/ani_file.h"
#include "tools/datpack/ani_text.h"

namespace fs = std::filesystem;

namespace {

// The tool runs as a separate process through fx_Run, so these tests see just what a user sees:
// the exit code, the printed text and the files on disk.
const std::string datpack = std::string(BRUM_BINARY_DIR) + "/datpack";

TEST(Datpack, RoundTripGivesTheSameFilesAndIsDeterministic) {
    TempDir dir;
    fs::create_directories(dir / "in/01");
    fs::create_directories(dir / "in/17");
    fx_WriteFile(dir / "in/01/TB.png", fx_Text("texture"));
    fx_WriteFile(dir / "in/17/my.pal", Bytes(768, 7));
    fx_WriteFile(dir / "in/empty", Bytes());
    // The same folder is packed twice into two archives; equal bytes mean that nothing which
    // changes between runs, such as the time, may enter the format.
    ASSERT_EQ(fx_Run(datpack + " create " + (dir / "a.dat") + " " + (dir / "in")), 0);
    ASSERT_EQ(fx_Run(datpack + " create " + (dir / "b.dat") + " " + (dir / "in")), 0);
    EXPECT_EQ(fx_ReadFile(dir / "a.dat"), fx_ReadFile(dir / "b.dat"));

    std::string listing;
    ASSERT_EQ(fx_Run(datpack + " list " + (dir / "a.dat"), &listing), 0);
    // Each line is name, offset, size. The offsets run on without gaps: data starts at 64, 64 + 7
    // = 71, 71 + 768 = 839, and the empty file takes an offset but no bytes. TB.png is stored as
    // tb.png, so the extracted copy below is looked up in lower case.
    EXPECT_EQ(listing, "01/tb.png 64 7\n17/my.pal 71 768\nempty 839 0\n");

    ASSERT_EQ(fx_Run(datpack + " extract " + (dir / "a.dat") + " " + (dir / "out")), 0);
    EXPECT_EQ(fx_ReadFile(dir / "out/01/tb.png"), fx_Text("texture"));
    EXPECT_EQ(fx_ReadFile(dir / "out/17/my.pal"), Bytes(768, 7));
    // An entry of size 0 must still produce a file, so its existence is checked rather than its
    // contents.
    EXPECT_TRUE(fs::exists(dir / "out/empty"));
}

TEST(Datpack, RefusesBadInputWithoutLeavingAnArchive) {
    // The first name has 19 characters with its folder, as the folder counts towards the limit.
    // The second pair is distinct on disk but becomes one name once lowered.
    struct Case { const char *why; std::vector<std::string> files; } cases[] = {
        {"name longer than 15 characters", {"01/abcdefghijkl.png"}},
        {"names that collide after lowering", {"A.png", "a.png"}},
    };
    for (const Case &c : cases) {
        TempDir dir;
        for (const std::string &f : c.files) {
            fs::create_directories(fs::path(dir / ("in/" + f)).parent_path());
            fx_WriteFile(dir / ("in/" + f), fx_Text("x"));
        }
        std::string out;
        EXPECT_NE(fx_Run(datpack + " create " + (dir / "a.dat") + " " + (dir / "in") + " 2>&1", &out), 0) << c.why;
        // The message must name the offending file; its first three characters are enough, "01/"
        // for the long name and "a.p" for the colliding pair.
        EXPECT_NE(out.find(c.files.back().substr(0, 3)), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(dir / "a.dat")) << c.why;
        EXPECT_FALSE(fs::exists(dir / "a.dat.tmp")) << c.why;
    }
}

TEST(Datpack, ExtractRefusesNamesThatLeaveTheFolder) {
    // The last name climbs nowhere but has an empty part between its slashes, and is refused with
    // the same message as the others.
    for (const char *name : {"../evil", "/etc/evil", "a/../../x", "a//b"}) {
        TempDir dir;
        // The archive bytes are built directly, because packing a real folder could not yield
        // names such as these.
        fx_WriteFile(dir / "a.dat", fx_ArchiveBytes({{name, fx_Text("x")}}));
        std::string out;
        EXPECT_NE(fx_Run(datpack + " extract " + (dir / "a.dat") + " " + (dir / "out") + " 2>&1", &out), 0) << name;
        EXPECT_NE(out.find("outside"), std::string::npos) << out;
        // This is where "../evil" would land if it were joined to the out folder unchecked.
        EXPECT_FALSE(fs::exists(dir / "evil"));
    }
}

TEST(Datpack, UnreadableInputIsNamed) {
    TempDir dir;
    std::string out;
    EXPECT_NE(fx_Run(datpack + " list " + (dir / "none.dat") + " 2>&1", &out), 0);
    EXPECT_NE(out.find("none.dat"), std::string::npos);
    EXPECT_EQ(fx_Run(datpack + " create --help >/dev/null"), 0);
}

// The default content's animations: text -> file gives the archive's bytes, the file's text is
// the same text, and the text holds what the engine's reader makes of the entry.
TEST(DatpackAnimation, EveryDefaultAnimationRoundTripsThroughText) {
    const std::string archive = std::string(BRUM_BINARY_DIR) + "/brumtolin.dat";
    if (!fs::exists(archive)) GTEST_SKIP() << "no default content in " << BRUM_BINARY_DIR;
    ASSERT_EQ(dat_Init(archive.c_str()), 1);
    std::vector<std::string> names;
    // The names are copied into strings first, since the loop below calls dat_Init again while
    // still using them.
    for (int i = 0; i < dat_Count(); i++)
        if (fs::path(dat_Name(i)).extension() == ".ani") names.push_back(dat_Name(i));
    ASSERT_FALSE(names.empty());
    TempDir dir;
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(dat_Init(archive.c_str()), 1);
        Bytes stored(dat_Size(name.c_str()));
        FILE *f = dat_Open(name.c_str());
        ASSERT_TRUE(f);
        ASSERT_EQ(fread(stored.data(), 1, stored.size(), f), stored.size());
        fclose(f);

        // This form reads an entry from an archive and writes a file; the later call with one .ani
        // file prints the text instead. Both must give the same text. a.txt and a.ani are reused
        // for each animation, so the tool has to replace existing output.
        ASSERT_EQ(fx_Run(datpack + " anim-text " + archive + " " + name + " " + (dir / "a.txt")), 0);
        ASSERT_EQ(fx_Run(datpack + " anim-make " + (dir / "a.txt") + " " + (dir / "a.ani")), 0);
        EXPECT_EQ(fx_ReadFile(dir / "a.ani"), stored);
        std::string text;
        ASSERT_EQ(fx_Run(datpack + " anim-text " + (dir / "a.ani"), &text), 0);
        Bytes textBytes(text.begin(), text.end());
        EXPECT_EQ(textBytes, fx_ReadFile(dir / "a.txt"));

        AniFile file;
        std::string why;
        ASSERT_TRUE(ant_Read(text, "a.txt", &file, &why)) << why;
        // Splits "03/x.ani" into "03/" and "x.ani". Without a slash, npos + 1 wraps to 0, which
        // leaves the folder empty and the name whole.
        std::string folder = name.substr(0, name.find('/') + 1);
        dat_SetDir(folder.c_str());
        Animation *animation = ani_Load(name.substr(folder.size()).c_str());
        // Reset before the assertion, as the next pass looks its entry up by the full name, folder
        // included.
        dat_SetDir("");
        ASSERT_TRUE(animation);
        EXPECT_EQ(animation->frames, file.frames);
        // The engine's animation has one layer more than the file has sprites: layer 0 has no
        // counterpart in the text, so sprite s is compared with layer s + 1.
        ASSERT_EQ(animation->layers, (int)file.sprites.size() + 1);
        for (size_t s = 0; s < file.sprites.size(); s++) {
            const AnimLayer *layer = animation->layer[s + 1];
            const AniSprite &sprite = file.sprites[s];
            EXPECT_EQ(layer->startX, sprite.startX);
            EXPECT_EQ(layer->startY, sprite.startY);
            for (int t = 0; t < animation->frames; t++) {
                // Compared as bytes, not as numbers, so that even 0 and -0 count as different.
                EXPECT_EQ(memcmp(&layer->x[t], &sprite.x[t], 4), 0) << s << " " << t;
                EXPECT_EQ(memcmp(&layer->y[t], &sprite.y[t], 4), 0) << s << " " << t;
                EXPECT_EQ(memcmp(&layer->angle[t], &sprite.angle[t], 4), 0) << s << " " << t;
                EXPECT_EQ(layer->hidden[t], sprite.hidden[t]) << s << " " << t;
            }
        }
        ani_Free(animation);
    }
}

// A bad text or a damaged file: exit code 1 (a crash would be 128 and more), a message naming
// the file (and the line for a text), and no output file, not even a partial one.
TEST(DatpackAnimation, RefusalsNameTheFileAndWriteNothing) {
    TempDir dir;
    AniFile good = AniFile();
    // One byte is enough: the value-initialised struct already holds the zero that ends the name.
    memcpy(good.name, "g", 1);
    good.frames = 2;
    AniSprite sprite = AniSprite();
    memcpy(sprite.picture, "p", 1);
    // Each list needs one value per frame, here two.
    sprite.x = sprite.y = sprite.angle = {1, 2};
    sprite.hidden = {0, 0};
    good.sprites = {sprite, sprite};
    Bytes bytes = anf_Bytes(good);
    // With two sprites in the file, losing the last 5 bytes leaves sprite 1 complete and breaks
    // off inside sprite 2, which is the number the message must give.
    Bytes cut(bytes.begin(), bytes.end() - 5), longer = bytes, nan = bytes;
    longer.push_back(7);
    // In little-endian order these bytes are 0x7fc00000, a quiet NaN. The offset skips the file
    // header and the first sprite's header.
    memcpy(&nan[ANI_HEADER_SIZE + ANI_LAYER_HEADER_SIZE], "\x00\x00\xc0\x7f", 4);  // x of sprite 1, frame 0
    fx_WriteFile(dir / "cut.ani", cut);
    fx_WriteFile(dir / "long.ani", longer);
    fx_WriteFile(dir / "nan.ani", nan);
    fx_WriteFile(dir / "a.dat", fx_ArchiveBytes({{"03/cut.ani", cut}}));
    fx_WriteFile(dir / "bad.txt", fx_Text("# comment\nanimation g frames 2 sprites 1\nsprite p\n0 1 2 3 4\n1 1 x 3 4\n"));
    struct Case {
        std::string args, says;
    } cases[] = {
        {"anim-make " + (dir / "bad.txt") + " " + (dir / "out.ani"), dir / "bad.txt:5: y 'x' is not a number"},
        {"anim-make " + (dir / "none.txt") + " " + (dir / "out.ani"), "none.txt' does not exist"},
        {"anim-make " + dir.path() + " " + (dir / "out.ani"), "is a folder"},
        {"anim-text " + (dir / "cut.ani") + " " + (dir / "out.txt"), dir / "cut.ani: the file ends inside sprite 2"},
        {"anim-text " + (dir / "long.ani") + " " + (dir / "out.txt"), "bytes after the last sprite"},
        {"anim-text " + (dir / "nan.ani") + " " + (dir / "out.txt"), "sprite 1 (p), frame 0: x is not a number"},
        {"anim-text " + (dir / "a.dat") + " 03/cut.ani " + (dir / "out.txt"), "'03/cut.ani' in " + dir / "a.dat"},
        {"anim-text " + (dir / "a.dat") + " 03/none.ani", "no entry '03/none.ani'"},
        {"anim-text " + (dir / "a.dat"), "anim-text takes"},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_EQ(fx_Run(datpack + " " + c.args + " 2>&1", &out), 1) << c.args;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // All cases share one folder, so a file left by one case is also reported by those after
        // it; the first failure names the culprit.
        for (const char *name : {"out.ani", "out.ani.tmp", "out.txt", "out.txt.tmp"})
            EXPECT_FALSE(fs::exists(dir / name)) << c.args << " left " << name;
    }
}

}  // namespace
