// The archive tool: create -> list -> extract round trip, and its refusals.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

const std::string datpack = std::string(BRUM_BINARY_DIR) + "/datpack";

TEST(Datpack, RoundTripGivesTheSameFilesAndIsDeterministic) {
    TempDir dir;
    fs::create_directories(dir / "in/01");
    fs::create_directories(dir / "in/17");
    fx_WriteFile(dir / "in/01/TB.png", fx_Text("texture"));
    fx_WriteFile(dir / "in/17/my.pal", Bytes(768, 7));
    fx_WriteFile(dir / "in/empty", Bytes());
    ASSERT_EQ(fx_Run(datpack + " create " + (dir / "a.dat") + " " + (dir / "in")), 0);
    ASSERT_EQ(fx_Run(datpack + " create " + (dir / "b.dat") + " " + (dir / "in")), 0);
    EXPECT_EQ(fx_ReadFile(dir / "a.dat"), fx_ReadFile(dir / "b.dat"));

    std::string listing;
    ASSERT_EQ(fx_Run(datpack + " list " + (dir / "a.dat"), &listing), 0);
    EXPECT_EQ(listing, "01/tb.png 64 7\n17/my.pal 71 768\nempty 839 0\n");

    ASSERT_EQ(fx_Run(datpack + " extract " + (dir / "a.dat") + " " + (dir / "out")), 0);
    EXPECT_EQ(fx_ReadFile(dir / "out/01/tb.png"), fx_Text("texture"));
    EXPECT_EQ(fx_ReadFile(dir / "out/17/my.pal"), Bytes(768, 7));
    EXPECT_TRUE(fs::exists(dir / "out/empty"));
}

TEST(Datpack, RefusesBadInputWithoutLeavingAnArchive) {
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
        EXPECT_NE(out.find(c.files.back().substr(0, 3)), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(dir / "a.dat")) << c.why;
        EXPECT_FALSE(fs::exists(dir / "a.dat.tmp")) << c.why;
    }
}

TEST(Datpack, ExtractRefusesNamesThatLeaveTheFolder) {
    for (const char *name : {"../evil", "/etc/evil", "a/../../x", "a//b"}) {
        TempDir dir;
        fx_WriteFile(dir / "a.dat", fx_ArchiveBytes({{name, fx_Text("x")}}));
        std::string out;
        EXPECT_NE(fx_Run(datpack + " extract " + (dir / "a.dat") + " " + (dir / "out") + " 2>&1", &out), 0) << name;
        EXPECT_NE(out.find("outside"), std::string::npos) << out;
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

}  // namespace
