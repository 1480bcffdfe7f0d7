// The live tool's watch on its two files: every way a file is saved, replaced, removed or
// re-permitted is seen at once, and nothing else in the folder is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "tools/live/file_watch.h"

namespace {

void Write(const std::string &path, const std::string &text) {
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fputs(text.c_str(), f);
    fclose(f);
}

TEST(FileWatch, SeesEveryWayAFileChangesAndNothingElse) {
    struct Case {
        const char *why;
        std::function<void(const TempDir &)> act;
        std::vector<std::string> changed;  // names, in the order added
    } cases[] = {
        {"written in place", [](const TempDir &d) { Write(d / "a.plg", "new"); }, {"a.plg"}},
        {"written aside and renamed over",
         [](const TempDir &d) {
             Write(d / "a.new", "new");
             rename((d / "a.new").c_str(), (d / "a.plg").c_str());
         },
         {"a.plg"}},
        {"permissions taken away", [](const TempDir &d) { chmod((d / "b.dat").c_str(), 0); }, {"b.dat"}},
        {"deleted", [](const TempDir &d) { remove((d / "a.plg").c_str()); }, {"a.plg"}},
        {"both", [](const TempDir &d) { Write(d / "b.dat", "x"), Write(d / "a.plg", "y"); }, {"a.plg", "b.dat"}},
        {"another file of the folder", [](const TempDir &d) { Write(d / "notes.txt", "x"); }, {}},
        // b.dat is a link to elsewhere/b.dat: its folder makes no event when the target changes.
        {"the target of a link written in its own folder", [](const TempDir &d) { Write(d / "elsewhere/b.dat", "new"); },
         {"b.dat"}},
        {"another file beside the link's target", [](const TempDir &d) { Write(d / "elsewhere/c.dat", "new"); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        Write(dir / "a.plg", "old");
        mkdir((dir / "elsewhere").c_str(), 0755);
        Write(dir / "elsewhere/b.dat", "old");
        ASSERT_EQ(symlink((dir / "elsewhere/b.dat").c_str(), (dir / "b.dat").c_str()), 0);
        FileWatch watch;
        watch.Add(dir / "a.plg");
        watch.Add(dir / "b.dat");
        EXPECT_TRUE(watch.UsesInotify());
        EXPECT_TRUE(watch.Changed().empty());
        c.act(dir);
        std::vector<std::string> expected;
        for (const std::string &name : c.changed) expected.push_back(dir / name);
        EXPECT_EQ(watch.Changed(), expected);
        EXPECT_TRUE(watch.Changed().empty());  // each change once
        chmod((dir / "elsewhere/b.dat").c_str(), 0644);
    }
}

}  // namespace
