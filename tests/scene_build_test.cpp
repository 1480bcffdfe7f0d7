// The one scene build: which scenes are built, kept or failed for a change of the script, what
// the swap puts into the player (a scene that fails keeps its last good build), problems in
// one form, and a trial frame that leaves the shown scene's clock, fade, keys and palette alone.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "base/archive.h"
#include "base/state.h"
#include "graph/entry.h"
#include "platform/clock.h"
#include "program/player.h"
#include "program/scene_build.h"
#include "program/sequencer.h"
#include "support/fakes.h"
#include "video/screen.h"

namespace {

const std::string binaryDir = BRUM_BINARY_DIR;

int64_t clockNanos = 0, clockStep = 0;
int64_t SteppingClock(void) { return clockNanos += clockStep; }

// Counts what reaches the screen.
struct CountingScreen : GfxSink {
    int palettes = 0, copies = 0;
    void WritePalette(const uint8_t *) override { palettes++; }
    void Copy(const IndexedImage *, int, int, int, int) override { copies++; }
};

class SceneBuildTest : public ::testing::Test {
protected:
    CountingScreen screen;
    std::string text;
    DemoPlayer player;
    void SetUp() override {
        std::ifstream in(binaryDir + "/brumtolin.plg", std::ios::binary);
        if (!in || dat_Init((binaryDir + "/brumtolin.dat").c_str()) != 1) GTEST_SKIP() << "content not built";
        std::stringstream read;
        read << in.rdbuf();
        text = read.str();
        gfx_SetSink(&screen);
        clockNanos = clockStep = 0;
        clk_SetSource(SteppingClock);
        player.ResetClock();
        BuildRequest request;
        request.text = &text;
        BuildResult result;
        bld_Scenes(request, &result);
        ASSERT_TRUE(result.ok);
        bld_Swap(request, &result, &player);
    }
    void TearDown() override {
        player.Release();
        clk_SetSource(nullptr);
        gfx_SetSink(nullptr);
    }
    // The script with line put last in section (a later label wins).
    std::string With(const std::string &script, const char *section, const std::string &line) {
        std::string changed = script;
        changed.insert(changed.find("\n}\n", changed.find(std::string(section) + " {\n")) + 1, line + "\n");
        return changed;
    }
    std::string Replaced(const std::string &from, const std::string &to) {
        std::string changed = text;
        size_t at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? changed : changed.replace(at, from.size(), to);
    }
    // Each scene's fate as one letter in table order: b built, k kept, f failed, - not asked.
    static std::string Fates(const BuildResult &result) {
        std::string fates;
        for (const SceneResult &scene : result.scenes)
            fates += "-bkf"[scene.fate];
        return fates;
    }
};

TEST_F(SceneBuildTest, EachChangeBuildsKeepsOrFailsTheScenesItConcerns) {
    const std::string broken02 = With(text, "scene02.plg", "output = screen(xres=640,yres=480,pal=nopal.pal);");
    // A statement of the section every scene includes that only scene02 can build: it names
    // scene02's own 'bar' (scene 0 never asks for it, and builds).
    const std::string shared = Replaced("clock = oscilator(fce=4,freq=1);", "clock = oscilator(fce=4,freq=[bar*0+1]);");
    struct Case {
        const char *name;
        std::string script;
        bool allOrNone;
        const char *fates;   // per scene, table order
        int swapped;
    } cases[] = {
        {"the same text", text, false, "kkkkkkkkkkk", 0},
        {"one scene changed", With(text, "scene03.plg", "extra = constant(k=1);"), false, "kbkkkkkkkkk", 1},
        {"one scene broken", broken02, false, "fkkkkkkkkkk", 0},
        {"one broken, one changed", With(broken02, "scene03.plg", "extra = constant(k=1);"), false, "fbkkkkkkkkk", 1},
        {"all or none stops at the first failure", With(broken02, "scene03.plg", "extra = constant(k=1);"), true,
         "f----------", 0},
        {"the shared section changed", Replaced("freq=1);", "freq=2);"), false, "bbbbbbbbbbb", 11},
        {"a shared statement only some scenes build", shared, false, "bffffffffbf", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlugInEntry *before[SEQ_SCENES];
        for (int i = 0; i < SEQ_SCENES; i++) before[i] = player.SceneList(seq_SceneTable[i].key);
        BuildRequest request;
        request.text = &c.script;
        request.allOrNone = c.allOrNone;
        bld_KeepShown(player, &request);
        BuildResult result;
        bld_Scenes(request, &result);
        EXPECT_EQ(Fates(result), c.fates);
        EXPECT_EQ(result.ok, strchr(c.fates, 'f') == nullptr);
        EXPECT_EQ(bld_Swap(request, &result, &player), c.swapped);
        for (int i = 0; i < SEQ_SCENES; i++) {
            // What did not build, and what was kept, stays as the player had it.
            bool swapped = c.fates[i] == 'b' && !(c.allOrNone && !result.ok);
            EXPECT_EQ(player.SceneList(seq_SceneTable[i].key) != before[i], swapped) << seq_SceneTable[i].section;
        }
        // Back to the default text for the next case.
        BuildRequest back;
        back.text = &text;
        bld_KeepShown(player, &back);
        BuildResult restored;
        bld_Scenes(back, &restored);
        ASSERT_TRUE(restored.ok);
        bld_Swap(back, &restored, &player);
    }
}

TEST_F(SceneBuildTest, MovedStatementsAreKeptWithTheirNewLines) {
    PlugInEntry *scene02 = player.SceneList('1');
    int32_t firstLine = scene02->line;
    std::string moved = "# a new first line\n" + text;
    BuildRequest request;
    request.text = &moved;
    bld_KeepShown(player, &request);
    BuildResult result;
    bld_Scenes(request, &result);
    EXPECT_EQ(Fates(result), "kkkkkkkkkkk");
    bld_Swap(request, &result, &player);
    EXPECT_EQ(player.SceneList('1'), scene02);
    EXPECT_EQ(scene02->line, firstLine + 1);
}

TEST_F(SceneBuildTest, AProblemSaysWhereAndWhatInOneRecord) {
    std::string broken = With(text, "scene02.plg", "output = screen(xres=640,yres=480,pal=nopal.pal);");
    BuildRequest request;
    request.text = &broken;
    BuildResult result;
    bld_Scenes(request, &result);
    ASSERT_FALSE(result.problems.empty());
    const BuildProblem &p = result.problems[0];
    int line = 1 + (int)std::count(broken.begin(), broken.begin() + broken.find("pal=nopal.pal"), '\n');
    EXPECT_TRUE(p.error);
    EXPECT_EQ(p.section, "scene02.plg");
    EXPECT_EQ(p.line, line);
    EXPECT_EQ(p.statement, "output");
    EXPECT_EQ(p.message, "palette 'nopal.pal' not found");
    EXPECT_EQ(p.column, (int)strlen("output = screen(xres=640,yres=480,pal="));
    EXPECT_EQ(p.length, (int)strlen("nopal.pal"));
    EXPECT_EQ(bld_Describe(p), "brumtolin.plg:" + std::to_string(line) +
                                   ": scene02.plg: -> Error: palette 'nopal.pal' not found ! (statement 'output')");
    EXPECT_EQ(result.FailedKey(), '1');

    // A name no type reads is a warning of the scene that reads it.
    std::string misspelt = Replaced("trail = mixer(tex=fade,op=17,int=22);", "trail = mixer(tex=fade,op=17,itn=22);");
    BuildResult warned;
    request.text = &misspelt;
    request.scenes = 1u << 1;
    bld_Scenes(request, &warned);
    ASSERT_EQ(warned.problems.size(), 1u);
    EXPECT_FALSE(warned.problems[0].error);
    EXPECT_EQ(warned.problems[0].section, "scene03.plg");
    EXPECT_EQ(warned.problems[0].statement, "trail");
    EXPECT_NE(warned.problems[0].message.find("'itn'"), std::string::npos);
    EXPECT_EQ(Fates(warned), "-b---------");
}

TEST_F(SceneBuildTest, ASceneReadAsTheSameBytesIsNotBuiltAgain) {
    BuildRequest request;
    request.text = &text;
    BuildResult first;
    bld_Scenes(request, &first);
    for (int i = 0; i < SEQ_SCENES; i++) request.sources[i] = &first.scenes[i].source;
    std::string changed = With(text, "scene03.plg", "extra = constant(k=1);");
    // A section that lost its '}' reads into the next one: not the same bytes as before.
    std::string unclosed = text;
    size_t scene10 = unclosed.find("scene10.plg {\n");
    unclosed.erase(unclosed.find("\n}\n", scene10) + 1, 2);
    struct Case {
        const char *name;
        const std::string *script;
        const char *fates;
    } cases[] = {
        {"the same text", &text, "kkkkkkkkkkk"},
        {"one scene changed", &changed, "kbkkkkkkkkk"},
        {"scene10 without its '}'", &unclosed, "kkkkkkfkkkk"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        request.text = c.script;
        BuildResult result;
        bld_Scenes(request, &result);
        EXPECT_EQ(Fates(result), c.fates);
    }
}

TEST_F(SceneBuildTest, ASceneSlowerThanTheLimitFails) {
    // Every reading of the clock moves it 20 ms: building and trying scene02 takes far longer
    // than 10 ms, and nothing at all is quicker than 1000 s.
    clockStep = 20000000;
    std::string changed = With(text, "scene02.plg", "extra = constant(k=1);");
    for (double limit : {0.01, 1000.0}) {
        SCOPED_TRACE(limit);
        BuildRequest request;
        request.text = &changed;
        request.trialLimit = limit;
        request.scenes = 1u << 0;
        BuildResult result;
        bld_Scenes(request, &result);
        if (limit < 1) {
            EXPECT_EQ(Fates(result), "f----------");
            ASSERT_EQ(result.problems.size(), 1u);
            EXPECT_FALSE(result.problems[0].scriptError);
            EXPECT_NE(bld_Describe(result.problems[0]).find("scene02.plg: took "), std::string::npos);
            EXPECT_NE(result.problems[0].message.find("not swapped in"), std::string::npos);
        } else {
            EXPECT_EQ(Fates(result), "b----------");
        }
    }
}

TEST_F(SceneBuildTest, ATrialFrameLeavesTheShownSceneAsItWas) {
    // The shown scene's moment: what its next frame reads.
    sceneStart = 12.5;
    sceneSpeed = 0.8;
    fadeLevel = -24;
    frameMusic = 33.25;
    keyHit['5'] = 1;
    int palettes = screen.palettes, copies = screen.copies;
    std::string changed = Replaced("pal=pal.pal,in=neg", "pal=pal.pal,in=sum");
    BuildRequest request;
    request.text = &changed;
    request.trialLimit = 1000;
    bld_KeepShown(player, &request);
    BuildResult result;
    bld_Scenes(request, &result);
    EXPECT_EQ(Fates(result), "bkkkkkkkkkk");
    EXPECT_EQ(sceneStart, 12.5);
    EXPECT_EQ(sceneSpeed, 0.8);
    EXPECT_EQ(fadeLevel, -24);
    EXPECT_EQ(frameMusic, 33.25);
    EXPECT_EQ(keyHit['5'], 1);
    EXPECT_EQ(screen.palettes, palettes);  // the new scene's palette was loaded off screen
    EXPECT_EQ(screen.copies, copies);
    memset(keyHit, 0, sizeof keyHit);
}

}  // namespace
