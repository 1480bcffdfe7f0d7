// live --new DIR: the three files copied into a folder of one's own, and nothing at all made or
// changed when one of them cannot be copied or is already there.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/fixtures.h"
#include "tools/live/new_folder.h"

namespace fs = std::filesystem;

namespace {

const char *const FILES[] = {"brumtolin.plg", "brumtolin.dat", "brumtolin.mp3"};

// What the tool printed on one of its two streams.
struct Captured {
    FILE *file = tmpfile();
    ~Captured() { fclose(file); }
    std::string Text() {
        fflush(file);
        rewind(file);
        std::string text;
        for (int c; (c = fgetc(file)) != EOF;) text += (char)c;
        return text;
    }
};

TEST(LiveNewFolder, CopiesTheThreeFilesWritableAndSaysWhatNext) {
    TempDir from, to;
    for (const char *name : FILES) {
        fx_WriteFile(from / name, fx_Text(std::string("the ") + name));
        chmod((from / name).c_str(), 0444);  // as an installed share/ holds them
    }
    Captured out, err;
    std::string dir = to / "a/b";
    ASSERT_EQ(live_NewFolder(from / "", dir, "live", out.file, err.file), 0) << err.Text();
    for (const char *name : FILES) {
        EXPECT_EQ(fx_ReadFile(dir + "/" + name), fx_Text(std::string("the ") + name)) << name;
        EXPECT_NE(fs::status(dir + "/" + name).permissions() & fs::perms::owner_write, fs::perms::none) << name;
    }
    EXPECT_NE(out.Text().find("live --check --dir " + dir), std::string::npos) << out.Text();
}

TEST(LiveNewFolder, RefusesAndMakesNothing) {
    struct Case {
        const char *what;
        const char *missingSource;  // a file the source folder lacks
        const char *present;        // a file already in the new folder
        bool dirIsAFile;
        const char *says;
    } cases[] = {
        {"no music to copy", "brumtolin.mp3", nullptr, false, "is missing"},
        {"the script is there", nullptr, "brumtolin.plg", false, "already there"},
        {"the archive is there", nullptr, "brumtolin.dat", false, "already there"},
        {"the folder is a file", nullptr, nullptr, true, "not a folder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir from, to;
        for (const char *name : FILES)
            if (!c.missingSource || std::string(name) != c.missingSource) fx_WriteFile(from / name, fx_Text("new"));
        std::string dir = to / "work";
        if (c.dirIsAFile) fx_WriteFile(dir, fx_Text("a file"));
        if (c.present) {
            fs::create_directory(dir);
            fx_WriteFile(dir + "/" + c.present, fx_Text("mine"));
        }
        Captured out, err;
        EXPECT_EQ(live_NewFolder(from / "", dir, "live", out.file, err.file), 2);
        EXPECT_NE(err.Text().find(c.says), std::string::npos) << err.Text();
        for (const char *name : FILES) {
            std::string path = dir + "/" + name;
            if (c.present && std::string(name) == c.present) {
                EXPECT_EQ(fx_ReadFile(path), fx_Text("mine"));
            } else {
                EXPECT_FALSE(fs::exists(path)) << name;
            }
        }
        if (c.dirIsAFile) {
            EXPECT_EQ(fx_ReadFile(dir), fx_Text("a file"));
        }
    }
}

}  // namespace
