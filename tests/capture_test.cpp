// The capture tool on the default content: the same range twice gives the same frames, and a
// range of d seconds at r frames per second gives d * r frames.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

const std::string build = BRUM_BINARY_DIR;

// The sanitizer build makes no content; the optimised build always does.
#define SKIP_WITHOUT_CONTENT()                                                    \
    if (!fs::exists(build + "/brumtolin.dat") || !fs::exists(build + "/capture")) \
    GTEST_SKIP() << "no default content in " << build

std::vector<Bytes> Frames(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    std::vector<Bytes> frames;
    for (const std::string &n : names) frames.push_back(fx_ReadFile(n));
    return frames;
}

TEST(Capture, SameRangeTwiceGivesIdenticalFrames) {
    SKIP_WITHOUT_CONTENT();
    TempDir dir;
    struct Case { const char *range; size_t frames; } cases[] = {
        {"--from 20 --to 21 --fps 30", 30},    // the 3D intro
        {"--from 30 --to 30.5 --fps 24", 12},  // the first scene
    };
    for (const Case &c : cases) {
        std::string a = dir / "a", b = dir / "b";
        fs::remove_all(a);
        fs::remove_all(b);
        std::string cmd = build + "/capture --dir " + build + " " + c.range + " --out ";
        ASSERT_EQ(fx_Run(cmd + a + " 2>/dev/null"), 0) << c.range;
        ASSERT_EQ(fx_Run(cmd + b + " 2>/dev/null"), 0) << c.range;
        std::vector<Bytes> fa = Frames(a), fb = Frames(b);
        EXPECT_EQ(fa.size(), c.frames) << c.range;
        EXPECT_TRUE(fa == fb) << c.range;
        ASSERT_FALSE(fa.empty());
        EXPECT_NE(fa.front(), fa.back()) << c.range << ": the picture should move";
    }
}

TEST(Capture, OneSceneByItsKey) {
    SKIP_WITHOUT_CONTENT();
    TempDir dir;
    ASSERT_EQ(fx_Run(build + "/capture --dir " + build + " --scene 5 --seconds 0.5 --fps 20 --out " +
                     (dir / "s") + " 2>/dev/null"), 0);
    EXPECT_EQ(Frames(dir / "s").size(), 10u);
}

}  // namespace
