// Scenes built again from a changed script while the player holds the old ones: only changed
// scenes are swapped in, a scene that fails keeps the one it had, and unchanged statements on
// other lines keep their plug-ins with the new lines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/archive.h"
#include "graph/entry.h"
#include "platform/clock.h"
#include "program/player.h"
#include "program/scene_reload.h"
#include "program/sequencer.h"
#include "support/fakes.h"
#include "video/screen.h"

namespace {

const std::string binaryDir = BRUM_BINARY_DIR;

int64_t Zero(void) { return 0; }

class SceneReloadTest : public ::testing::Test {
protected:
    NoScreen screen;
    std::string text, changed;
    DemoPlayer player;
    void SetUp() override {
        std::ifstream in(binaryDir + "/brumtolin.plg", std::ios::binary);
        if (!in || dat_Init((binaryDir + "/brumtolin.dat").c_str()) != 1) GTEST_SKIP() << "content not built";
        std::stringstream read;
        read << in.rdbuf();
        text = read.str();
        gfx_SetSink(&screen);
        clk_SetSource(Zero);
        player.ResetClock();
        Reload(text);
    }
    void TearDown() override {
        player.Release();
        lst_SetScriptText(nullptr, 0);
        clk_SetSource(nullptr);
        gfx_SetSink(nullptr);
    }
    ReloadOutcome Reload(const std::string &script) {
        changed = script;  // the loader reads the text in place
        lst_SetScriptText(changed.data(), changed.size());
        return rld_Reload(&player);
    }
    // The script with line put last in section (a later label wins).
    std::string With(const char *section, const std::string &line) {
        std::string script = text;
        script.insert(script.find("\n}\n", script.find(std::string(section) + " {\n")) + 1, line + "\n");
        return script;
    }
};

TEST_F(SceneReloadTest, OnlyChangedScenesAreBuiltAndAFailureKeepsTheOldScene) {
    PlugInEntry *scene03 = player.SceneList('2');
    ASSERT_NE(scene03, nullptr);
    ReloadOutcome outcome = Reload(With("scene02.plg", "extra = constant(k=1);"));
    EXPECT_EQ(outcome.built, std::vector<std::string>{"scene02.plg"});
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_EQ(player.SceneList('2'), scene03);  // untouched

    PlugInEntry *scene02 = player.SceneList('1');
    std::string broken = With("scene02.plg", "output = screen(xres=640,yres=480,pal=nopal.pal);");
    outcome = Reload(broken);
    EXPECT_TRUE(outcome.built.empty());
    ASSERT_EQ(outcome.failed.size(), 1u);
    EXPECT_EQ(outcome.failed[0].section, "scene02.plg");
    EXPECT_EQ(outcome.failed[0].message, "palette 'nopal.pal' not found");
    EXPECT_GT(outcome.failed[0].line, 0);
    EXPECT_EQ(player.SceneList('1'), scene02);  // the last good scene stays
}

TEST_F(SceneReloadTest, MovedStatementsKeepTheirPlugInsWithTheirNewLines) {
    PlugInEntry *scene02 = player.SceneList('1');
    int32_t firstLine = scene02->line;
    // A comment line above every section moves every statement one line down.
    ReloadOutcome outcome = Reload("# a new first line\n" + text);
    EXPECT_TRUE(outcome.built.empty());
    EXPECT_EQ(player.SceneList('1'), scene02);
    EXPECT_EQ(scene02->line, firstLine + 1);
}

}  // namespace
