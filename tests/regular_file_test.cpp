// The files read from outside are opened only as regular files of a bounded size: folders,
// devices, pipes and oversized files are refused at once with the reason, by the check itself
// and by each reader that uses it (archive, script, music).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <string>

#include "base/archive.h"
#include "graph/entry.h"
#include "graph/failure.h"
#include "platform/audio.h"
#include "platform/regular_file.h"
#include "support/fixtures.h"

namespace {

// What each kind of path is made into, in a fresh folder.
enum Kind { REGULAR, MISSING, FOLDER, DEVICE, PIPE, OVERSIZED };

std::string Make(const TempDir &dir, Kind kind, int64_t bound) {
    std::string path = dir / "file";
    switch (kind) {
    case REGULAR: fx_WriteFile(path, Bytes(100, 'x')); break;
    case MISSING: break;
    case FOLDER: mkdir(path.c_str(), 0700); break;
    case DEVICE: EXPECT_EQ(symlink("/dev/zero", path.c_str()), 0); break;
    case PIPE: EXPECT_EQ(mkfifo(path.c_str(), 0600), 0); break;
    case OVERSIZED: {  // sparse: one byte past the bound
        FILE *f = fopen(path.c_str(), "wb");
        EXPECT_TRUE(f && fseek(f, (long)bound, SEEK_SET) == 0 && fputc('x', f) == 'x');
        if (f) fclose(f);
        break;
    }
    }
    return path;
}

struct Case {
    Kind kind;
    const char *why;  // "" when accepted
} const kCases[] = {
    {REGULAR, ""},
    {MISSING, "does not exist"},
    {FOLDER, "is a folder"},
    {DEVICE, "is not a regular file"},
    {PIPE, "is not a regular file"},  // and the open does not wait for a writer
    {OVERSIZED, "is larger than 1 MiB"},
};

double SecondsOf(const std::function<void()> &work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(RegularFile, OnlyRegularFilesWithinTheBoundOpen) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        std::string path = Make(dir, c.kind, FILE_MAX_SCRIPT);
        char why[200] = "";
        FILE *f = sys_OpenRegular(path.c_str(), FILE_MAX_SCRIPT, why, sizeof why);
        EXPECT_EQ(f != nullptr, c.kind == REGULAR);
        EXPECT_STREQ(why, c.why);
        if (f) {
            char bytes[200];
            EXPECT_EQ(fread(bytes, 1, sizeof bytes, f), 100u);  // reads block as usual
            fclose(f);
        }
        EXPECT_EQ(sys_CheckRegular(path.c_str(), FILE_MAX_SCRIPT, why, sizeof why), c.kind == REGULAR ? 1 : 0);
    }
    if (geteuid() != 0) {  // root reads anything
        TempDir dir;
        std::string path = Make(dir, REGULAR, 0);
        chmod(path.c_str(), 0);
        char why[200] = "";
        EXPECT_EQ(sys_CheckRegular(path.c_str(), FILE_MAX_SCRIPT, why, sizeof why), 0);
        EXPECT_STREQ(why, "cannot be read: permission denied");
    }
}

// Each reader refuses what the check refuses, with the reason, well inside a second.
TEST(RegularFile, ReadersRefuseWhatIsNoFileAtOnce) {
    for (Kind kind : {FOLDER, DEVICE, PIPE}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        std::string path = Make(dir, kind, 0);
        EXPECT_LT(SecondsOf([&] { EXPECT_EQ(dat_Init(path.c_str()), 0); }), 1.0);
        EXPECT_NE(std::string(dat_Failure()).find(kind == FOLDER ? "is a folder" : "is not a regular file"),
                  std::string::npos);
        PcmTrack track;
        EXPECT_LT(SecondsOf([&] { EXPECT_FALSE(aud_DecodeFile(path.c_str(), &track)); }), 1.0);
        lst_SetScript(path.c_str());
        ScriptTrap trap;
        EXPECT_LT(SecondsOf([&] {
                      try {
                          lst_Load("s", nullptr);
                          ADD_FAILURE() << "no error";
                      } catch (const ScriptError &e) {
                          EXPECT_EQ(std::string(e.message).rfind("Can't load brumtolin.plg! " + path, 0), 0u) << e.message;
                      }
                  }),
                  1.0);
        lst_SetScript(nullptr);
    }
}

// A 10 MB file of random bytes as the script is refused by its size, without a read.
TEST(RegularFile, AHugeScriptFailsQuickly) {
    TempDir dir;
    std::string path = dir / "brumtolin.plg";
    Bytes noise(10 << 20);
    uint32_t x = 12345;
    for (uint8_t &b : noise) b = (uint8_t)((x = x * 1103515245u + 12345u) >> 24);
    fx_WriteFile(path, noise);
    lst_SetScript(path.c_str());
    ScriptTrap trap;
    double seconds = SecondsOf([&] {
        try {
            lst_Load("s", nullptr);
            ADD_FAILURE() << "no error";
        } catch (const ScriptError &e) {
            EXPECT_NE(std::string(e.message).find("is larger than 1 MiB"), std::string::npos) << e.message;
        }
    });
    EXPECT_LT(seconds, 0.1);
    lst_SetScript(nullptr);
}

}  // namespace
