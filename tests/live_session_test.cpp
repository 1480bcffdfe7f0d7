// The live editor's session on a virtual clock, a virtual music track and a display stand-in:
// reloads that swap graphs while the scene goes on, broken scripts that keep the old graphs,
// seeking by the automatic table, pause, no growth over many reloads, and live --check.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/state.h"
#include "graph/constant.h"
#include "graph/entry.h"
#include "graph/factory.h"
#include "graph/plugin.h"
#include "platform/audio.h"
#include "platform/music.h"
#include "program/sequencer.h"
#include "program/timeline.h"
#include "support/fakes.h"
#include "support/fixtures.h"
#include "support/stream_scene.h"
#include "tools/live/check.h"
#include "tools/live/session.h"
#include "values/music_table.h"
#include "video/screen.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes its allocator has handed out and not taken back.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace {

const int64_t BPS = 176400;

// Remembers the first pixel of every frame shown.
class FirstPixels : public GfxSink {
public:
    void WritePalette(const uint8_t *) override {}
    void Copy(const IndexedImage *image, int, int, int, int) override { pixels.push_back(image->pixels[0]); }
    std::vector<int> pixels;
};

Bytes Palette() { return Bytes(768, 7); }

// Every scene shows a 4 x 4 texture: a.png is all 1, b.png all 2.
std::string Script(const std::string &scene06) {
    std::string text;
    for (const SceneRow &row : seq_SceneTable) {
        std::string body = "output= screen(pal=p.pal,in=t,xres=4,yres=4);\nt= texture(in=a.png);\n";
        if (std::string(row.section) == "scene06.plg" && !scene06.empty()) body = scene06;
        text += std::string(row.section) + "\n" + body + "}\n";
    }
    return text;
}

class LiveSessionTest : public ::testing::Test {
protected:
    TempDir dir;
    FakeClock clock{0.0001};
    FirstPixels sink;
    ClockMusic music{&clock};

    std::vector<std::pair<std::string, Bytes>> entries;  // the archive's

    void SetUp() override {
        for (const SceneRow &row : seq_SceneTable) {
            std::string d = row.directory;
            entries.push_back({d + "p.pal", Palette()});
            entries.push_back({d + "q.pal", Bytes(768, 9)});
            entries.push_back({d + "a.png", sfx_Png(4, 4, PNG_COLOR_TYPE_PALETTE, std::vector<uint8_t>(16, 1))});
            entries.push_back({d + "b.png", sfx_Png(4, 4, PNG_COLOR_TYPE_PALETTE, std::vector<uint8_t>(16, 2))});
        }
        fx_WriteFile(dir / "brumtolin.dat", fx_ArchiveBytes(entries));
        WriteScript(Script(""));
        gfx_SetSink(&sink);
        ASSERT_EQ(gfx_Start(), 1);
        mus_SetPlayer(&music);
        mus_Open("brumtolin.mp3");
        mus_Play();
        fadeLevel = 0;
    }
    void TearDown() override {
        mus_Close();
        mus_SetPlayer(nullptr);
        gfx_SetSink(nullptr);
        lst_SetScript(nullptr);
    }
    // Written aside and renamed over the script, as editors save.
    void WriteScript(const std::string &text) {
        fx_WriteFile(dir / "new.plg", Bytes(text.begin(), text.end()));
        ASSERT_EQ(rename((dir / "new.plg").c_str(), (dir / "brumtolin.plg").c_str()), 0);
    }
    // Draws frames for the given seconds of the clock; the first pixel of the last one shown.
    int Run(LiveSession &session, double seconds) {
        double end = clock.Now() + seconds;
        while (clock.Now() < end) {
            session.Frame();
            clock.Advance(1.0 / 60);
        }
        return sink.pixels.empty() ? -1 : sink.pixels.back();
    }
};

// The tool's loop: Update until a build is swapped in or refused, drawing frames meanwhile
// (at most five seconds of real time).
int UpdateUntilDone(LiveSession &session, FakeClock &clock) {
    for (int i = 0; i < 500; i++) {
        if (int result = session.Update()) return result;
        session.Frame();
        clock.Advance(1.0 / 60);
        usleep(10000);
    }
    return 0;
}

TEST_F(LiveSessionTest, AChangedScriptIsSwappedInWhileTheSceneGoesOn) {
    LiveSession session(dir.path());
    ASSERT_TRUE(session.Reload()) << session.LastError();
    session.JumpToScene('3');
    EXPECT_EQ(Run(session, 1.0), 1);
    double sceneTime = tim_SceneTime();
    WriteScript(Script("output= screen(pal=p.pal,in=t,xres=4,yres=4);\nt= texture(in=b.png);\n"));
    EXPECT_EQ(session.ReloadIfChanged(), 1);
    EXPECT_EQ(session.ReloadIfChanged(), 0);  // nothing new since
    EXPECT_EQ(Run(session, 0.1), 2);
    EXPECT_EQ(session.Scene(), '3');
    EXPECT_NEAR(tim_SceneTime(), sceneTime + 0.1, 0.05);  // the scene time went on
}

TEST_F(LiveSessionTest, ABrokenScriptKeepsTheOldGraphsUntilItIsMended) {
    LiveSession session(dir.path());
    ASSERT_TRUE(session.Reload());
    session.JumpToScene('3');
    EXPECT_EQ(Run(session, 0.5), 1);
    const std::string broken = Script("output= screen(pal=p.pal,in=t,xres=4,yres=4);\nt= wobble;\n");
    WriteScript(broken);
    EXPECT_EQ(session.ReloadIfChanged(), -1);
    // Named by the script's file and the statement's line, where the editor shows it.
    int line = 1 + (int)std::count(broken.begin(), broken.begin() + broken.find("t= wobble"), '\n');
    EXPECT_EQ(session.LastError(), dir.path() + "/brumtolin.plg:" + std::to_string(line) +
                                       ": scene06.plg: -> Error: plg_Get(): plugin 'wobble' doesn't exists ! (statement 't')");
    EXPECT_EQ(session.LastErrorLine(), line);
    EXPECT_EQ(session.ScriptLine(line), "t= wobble;");
    EXPECT_NE(session.Hud().find("plugin 'wobble' doesn't exists"), std::string::npos);
    EXPECT_EQ(Run(session, 0.5), 1);  // still the old graphs
    EXPECT_EQ(session.FailedScene(), '3');  // the timeline marks it
    // Its statements on screen are not the script's: nothing is written back into them.
    EXPECT_TRUE(session.SceneStale('3'));
    EXPECT_FALSE(session.SceneStale('1'));
    WriteScript(Script("output= screen(pal=p.pal,in=t,xres=4,yres=4);\nt= texture(in=b.png);\n"));
    EXPECT_EQ(session.ReloadIfChanged(), 1);
    EXPECT_EQ(session.LastError(), "");
    EXPECT_EQ(session.FailedScene(), 0);
    EXPECT_FALSE(session.AnySceneStale());
    EXPECT_EQ(Run(session, 0.1), 2);
}

TEST_F(LiveSessionTest, SeekingMovesTheMusicAndFindsTheSceneByTheTable) {
    LiveSession session(dir.path());
    ASSERT_TRUE(session.Reload());
    const int64_t start5 = tml_SceneStart('5', BPS);
    struct Case {
        const char *why;
        int64_t to;
        LivePhase phase;
        int scene;
        double sceneTime;
    } cases[] = {
        {"two seconds into scene 5 (speed 0.8)", start5 + 2 * BPS, LIVE_SCENES, '5', 1.6},
        {"just before scene 5: the end of scene 4", start5 - BPS / 2, LIVE_SCENES, '4', -1},
        {"the first scene's start", tml_SceneStart('1', BPS), LIVE_SCENES, '1', 0},
        {"in the black after the title", BPS / 2, LIVE_BLACK, '1', 0.5},
        {"in the intro", 4 * BPS, LIVE_INTRO, '1', 3.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        session.SeekTo(c.to);
        EXPECT_NEAR((double)mus_Position(), (double)c.to, 64);  // the clock moves as it is read
        EXPECT_EQ(session.Phase(), c.phase);
        if (c.phase == LIVE_SCENES) {
            EXPECT_EQ(session.Scene(), c.scene);
        }
        if (c.sceneTime >= 0) {
            EXPECT_NEAR(tim_SceneTime(), c.sceneTime, 0.01);
        }
    }
    // Keys: a scene key jumps to its start, Right and shift+Right seek on.
    session.Key('7');
    EXPECT_NEAR((double)mus_Position(), (double)tml_SceneStart('7', BPS), 64);
    EXPECT_EQ(session.Scene(), '7');
    int64_t before = mus_Position();
    session.Key(VKEY_RIGHT);
    EXPECT_NEAR((double)(mus_Position() - before), 5.0 * BPS, 64);
    before = mus_Position();
    session.Key(VKEY_LEFT | VKEY_SHIFT);
    EXPECT_NEAR((double)(mus_Position() - before), -1.0 * BPS, 64);
    // Played on past the next row of the table, the demo's switch follows with its fade.
    session.SeekTo(tml_SceneStart('8', BPS) - BPS / 10);
    EXPECT_EQ(session.Scene(), '7');
    Run(session, 1.0);
    EXPECT_EQ(session.Scene(), '8');
    // From the intro the first scene follows after its ten seconds.
    session.SeekTo(10 * BPS);
    Run(session, 1.2);
    EXPECT_EQ(session.Phase(), LIVE_SCENES);
    EXPECT_EQ(session.Scene(), '1');
}

TEST_F(LiveSessionTest, PauseFreezesTheSceneTimeAndTheMusic) {
    LiveSession session(dir.path());
    ASSERT_TRUE(session.Reload());
    session.JumpToScene('2');
    Run(session, 1.0);
    session.Key(VKEY_F6);
    ASSERT_TRUE(session.Paused());
    double sceneTime = session.SceneSeconds();  // the frame on screen's
    int64_t position = mus_Position();
    size_t shown = sink.pixels.size();
    Run(session, 2.0);
    EXPECT_EQ(sink.pixels.size(), shown);  // nothing new to draw
    EXPECT_EQ(mus_Position(), position);
    EXPECT_NE(session.Hud().find("paused"), std::string::npos);
    session.Key(VKEY_F6);  // resumed where it stopped, the two paused seconds not counted
    EXPECT_NEAR(tim_SceneTime(), sceneTime, 0.01);
    session.Key(VKEY_F6);
    session.Key(VKEY_F7);  // restart while paused: one frame at scene time 0
    Run(session, 0.5);
    EXPECT_EQ(sink.pixels.size(), shown + 1);
    session.Key(VKEY_F6);
    EXPECT_FALSE(session.Paused());
    EXPECT_NEAR(tim_SceneTime(), 0.0, 0.05);
    Run(session, 1.0);
    EXPECT_NEAR(tim_SceneTime(), 0.8, 0.05);  // scene 2 runs at 0.8
    EXPECT_GT(mus_Position(), position);
}

// Paused, the clock stands but the drawing does not: a scene reached while paused fades in to
// full brightness and then holds; a number changed in the running graph is drawn at once.
TEST_F(LiveSessionTest, PausedTheClockStandsButChangesAreDrawn) {
    LiveSession session(dir.path());
    ASSERT_TRUE(session.Reload());
    session.JumpToScene('2');
    Run(session, 1.0);
    session.SetPaused(true);
    size_t shown = sink.pixels.size();
    session.JumpToScene('3');
    Run(session, 1.0);
    EXPECT_EQ(sink.pixels.size(), shown + 7);  // -64 up to 0 by 10 a frame: seven frames
    EXPECT_EQ(fadeLevel, 0);
    EXPECT_EQ(gfx_DisplayPalette()[0], 7);  // the scene's palette at full brightness
    EXPECT_GE(session.SceneSeconds(), 0.0);
    EXPECT_NEAR(session.SceneSeconds(), 0.0, 0.01);
    Run(session, 1.0);
    EXPECT_EQ(sink.pixels.size(), shown + 7);  // then it holds
    session.AskRedraw();  // as a tweak does
    Run(session, 0.5);
    EXPECT_EQ(sink.pixels.size(), shown + 8);
    EXPECT_NEAR(session.SceneSeconds(), 0.0, 0.01);
}

// Started as the tool starts (the scene asked for before the first build is in), the scene
// comes on in its own colours; a rebuilt scene with another palette shows that one, though
// its first frame was tried off screen.
TEST_F(LiveSessionTest, AShownSceneAlwaysHasItsOwnPalette) {
    for (int key : {'1', '3'}) {
        LiveSession session(dir.path());
        session.JumpToScene(key);
        session.AskReload();
        ASSERT_EQ(UpdateUntilDone(session, clock), 1) << session.LastError();
        EXPECT_EQ(Run(session, 0.5), 1) << key;
        EXPECT_EQ(gfx_DisplayPalette()[0], 7) << key;
    }
    LiveSession session(dir.path());
    ASSERT_TRUE(session.Reload());
    session.JumpToScene('3');
    Run(session, 0.5);
    WriteScript(Script("output= screen(pal=q.pal,in=t,xres=4,yres=4);\nt= texture(in=a.png);\n"));
    ASSERT_EQ(UpdateUntilDone(session, clock), 1) << session.LastError();
    Run(session, 0.1);
    EXPECT_EQ(gfx_DisplayPalette()[0], 9);
}

size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

TEST_F(LiveSessionTest, ReloadsLeaveNothingBehind) {
    LiveSession session(dir.path());
    ASSERT_TRUE(session.Reload());
    session.JumpToScene('3');
    sink.pixels.reserve(4096);  // the stand-in's own record of frames must not grow in the count
    const std::string good = Script(""), broken = Script("output= screen(pal=p.pal,in=t);\nt= texture(in=c.png);\n");
    size_t settled = 0;
    for (int i = 0; i < 50; i++) {
        WriteScript(i % 2 ? broken : good);
        EXPECT_EQ(session.ReloadIfChanged(), i % 2 ? -1 : 1);
        Run(session, 0.05);
        if (i == 9) settled = AllocatedBytes();
    }
    EXPECT_LE(AllocatedBytes(), settled + 4096);
}

TEST_F(LiveSessionTest, BuildsBesideTheShownSceneAndSwapsThemInWhenDone) {
    LiveSession session(dir.path());
    session.AskReload();
    ASSERT_EQ(UpdateUntilDone(session, clock), 1) << session.LastError();
    session.JumpToScene('3');
    EXPECT_EQ(Run(session, 0.2), 1);

    // The builder's first frames stay off screen: only the loop's frames reach the display.
    size_t shown = sink.pixels.size();
    WriteScript(Script("output= screen(pal=p.pal,in=t,xres=4,yres=4);\nt= texture(in=b.png,inn=1);\n"));
    // Until the build is taken (it may be done before Building is asked), at most five seconds.
    for (int i = 0; i < 5000 && session.Update() == 0; i++) usleep(1000);
    EXPECT_EQ(sink.pixels.size(), shown);
    EXPECT_TRUE(session.AwaitingScreen());
    EXPECT_EQ(Run(session, 0.1), 2);
    // The time from the save to its first frame on screen is known once that frame is shown.
    EXPECT_FALSE(session.AwaitingScreen());
    EXPECT_GE(session.SaveToScreenSeconds(), 0.0);
    EXPECT_LT(session.SaveToScreenSeconds(), 1.0);
    // Warnings of the build come with it, named by line.
    std::vector<std::string> warnings = session.TakeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("/brumtolin.plg:11: scene06.plg: texture has no parameter 'inn'"), std::string::npos)
        << warnings[0];

    // A broken script is reported with its line; the shown scene goes on.
    WriteScript(Script("output= screen(pal=p.pal,in=t,xres=4,yres=4);\nt= texture(in=c.png);\n"));
    EXPECT_EQ(UpdateUntilDone(session, clock), -1);
    EXPECT_EQ(session.LastErrorLine(), 11);
    ASSERT_EQ(session.Problems().size(), 1u);
    EXPECT_TRUE(session.Problems()[0].error);
    EXPECT_EQ(Run(session, 0.1), 2);

    // A build slower than the limit is refused, whatever it would show.
    session.SetBuildLimit(1e-9);
    WriteScript(Script(""));
    EXPECT_EQ(UpdateUntilDone(session, clock), -1);
    EXPECT_NE(session.LastError().find("to build and draw its first frame (more than 1e-09 s): not swapped in"),
              std::string::npos)
        << session.LastError();
    EXPECT_EQ(Run(session, 0.1), 2);
    session.SetBuildLimit(LIVE_MAX_BUILD_SECONDS);
    session.AskReload();
    EXPECT_EQ(UpdateUntilDone(session, clock), 1);
    EXPECT_EQ(Run(session, 0.1), 1);
}

// Scenes whose statements read the same after a save keep their graphs (and so their state),
// with their lines brought up to date; a changed archive or F5 builds every scene anew.
TEST_F(LiveSessionTest, AnEditRebuildsOnlyTheScenesItChanges) {
    LiveSession session(dir.path());
    session.AskReload();
    ASSERT_EQ(UpdateUntilDone(session, clock), 1);
    session.JumpToScene('3');
    Run(session, 0.1);
    auto outputOf = [&](int key) {
        session.JumpToScene(key);
        return session.SceneOutput();
    };
    PlugIn *first = outputOf('1'), *third = outputOf('3');
    // scene06 changes and gains a line, so every later statement moves down one line.
    WriteScript(Script("output= screen(pal=p.pal,in=t,xres=4,yres=4);\n\nt= texture(in=b.png);\n"));
    ASSERT_EQ(UpdateUntilDone(session, clock), 1);
    EXPECT_EQ(outputOf('1'), first);
    EXPECT_NE(outputOf('3'), third);
    EXPECT_EQ(Run(session, 0.1), 2);
    session.JumpToScene('4');
    EXPECT_EQ(session.SceneList()->line, 16);  // scene07's "t" statement, once on line 15
    // The archive's change builds them all.
    PlugIn *fourth = session.SceneOutput();
    fx_WriteFile(dir / "brumtolin.dat", fx_ReadFile(dir / "brumtolin.dat"));
    ASSERT_EQ(UpdateUntilDone(session, clock), 1);
    EXPECT_NE(outputOf('4'), fourth);
    EXPECT_NE(outputOf('1'), first);
}

// A number changed in the running graph and not written into the script goes back to the
// script's when a save keeps the scene.
TEST_F(LiveSessionTest, AKeptSceneTakesTheScriptsNumbersAgain) {
    const std::string text = Script("output= screen(pal=p.pal,in=m,xres=4,yres=4);\nm= mixer(in=t,op=0,int=7);\n"
                                    "t= texture(in=a.png);\n");
    WriteScript(text);
    LiveSession session(dir.path());
    session.AskReload();
    ASSERT_EQ(UpdateUntilDone(session, clock), 1) << session.LastError();
    session.JumpToScene('3');
    const PlugInEntry *mixer = session.SceneList()->next;
    ASSERT_STREQ(mixer->label, "m");
    Constant *strength = nullptr;
    for (PlugIn *p = mixer->inputs; p; p = p->next)
        if (Constant *c = dynamic_cast<Constant *>(p))
            if (std::string(c->param) == " int=") strength = c;
    ASSERT_TRUE(strength);
    strength->k = 99;  // as the workbench's tweak does
    PlugIn *output = session.SceneOutput();
    WriteScript(text + "# a note\n");
    ASSERT_EQ(UpdateUntilDone(session, clock), 1);
    EXPECT_EQ(session.SceneOutput(), output);  // kept
    EXPECT_EQ(strength->k, 7.0f);
}

TEST_F(LiveSessionTest, TheToolsOwnWriteIsNotReloaded) {
    LiveSession session(dir.path());
    ASSERT_TRUE(session.Reload());
    EXPECT_EQ(session.BuiltScript(), Script(""));  // what a write-back may replace
    session.JumpToScene('3');
    Run(session, 0.2);
    int reloads = session.Reloads();
    const std::string own = Script("output= screen(pal=p.pal,in=t,xres=4,yres=4);\nt= texture(in=a.png);\n\n");
    session.ExpectOwnWrite(own);
    WriteScript(own);
    EXPECT_EQ(session.Update(), 0);
    EXPECT_FALSE(session.Building());
    EXPECT_EQ(session.BuiltScript(), own);  // the scenes show it: the next write-back may replace it
    // Anything else is built as ever.
    session.ExpectOwnWrite(own);
    const std::string edited = Script("output= screen(pal=p.pal,in=t,xres=4,yres=4);\nt= texture(in=b.png);\n");
    WriteScript(edited);
    EXPECT_EQ(UpdateUntilDone(session, clock), 1);
    EXPECT_EQ(session.Reloads(), reloads + 1);
    EXPECT_EQ(session.BuiltScript(), edited);
}

// A statement's own time and what it gave, measured while the tool draws.
TEST_F(LiveSessionTest, FramesMeasureEveryStatement) {
    WriteScript(Script("output= screen(pal=p.pal,in=m,xres=4,yres=4);\nm= mixer(in=t,op=11,int=[2+1]);\n"
                       "t= texture(in=a.png);\n"));
    LiveSession session(dir.path());
    ASSERT_TRUE(session.Reload()) << session.LastError();
    session.JumpToScene('3');
    Run(session, 0.5);
    const PlugInEntry *output = nullptr, *mixer = nullptr;
    for (const PlugInEntry *e = session.SceneList(); e; e = e->next) {
        if (std::string(e->label) == "output") output = e;
        if (std::string(e->label) == "m") mixer = e;
    }
    ASSERT_TRUE(output && mixer);
    // The fake clock moves on with every reading, so every timed request costs something.
    EXPECT_GT(LiveSession::Average(mixer->instance), 0);
    EXPECT_GT(session.FrameMicros(), LiveSession::Average(mixer->instance));
    EXPECT_EQ(mixer->instance->meter.image ? mixer->instance->meter.image->width : 0, 4);
    // The inline expression is measured apart, with the value it gave.
    bool sawExpression = false;
    for (PlugIn *p = mixer->inputs; p; p = p->next)
        if (p->entry == mixer && p != mixer->instance) {
            sawExpression = true;
            EXPECT_EQ(p->meter.value, 3.0f);
        }
    EXPECT_TRUE(sawExpression);
}

// A music table made from another track is said by live --check and by live, which remakes
// it from the folder's track in memory and builds the scenes again on it.
TEST_F(LiveSessionTest, AMusicTableOfAnotherTrackIsSaidAndRemade) {
    const std::string track = std::string(BRUM_BINARY_DIR) + "/brumtolin.mp3";
    if (access(track.c_str(), R_OK) != 0) GTEST_SKIP() << "no default music in " << BRUM_BINARY_DIR;
    Bytes mp3 = fx_ReadFile(track);
    fx_WriteFile(dir / "brumtolin.mp3", mp3);
    MusicTable other;
    other.trackSize = 1000;
    other.trackCrc = 42;
    other.beats = {500000, 1000000};
    entries.push_back({MT_ENTRY, mt_Bytes(other)});
    fx_WriteFile(dir / "brumtolin.dat", fx_ArchiveBytes(entries));
    FILE *f = tmpfile();
    EXPECT_EQ(live_Check(dir.path(), f), 0);  // a warning, not a failure
    rewind(f);
    std::string out;
    char line[512];
    while (fgets(line, sizeof line, f)) out += line;
    fclose(f);
    EXPECT_NE(out.find("/brumtolin.dat: music.tbl was made from another track (1000 bytes, CRC-32 0000002a)"),
              std::string::npos)
        << out;
    gfx_SetSink(&sink);

    LiveSession session(dir.path());
    session.AskReload();
    ASSERT_EQ(UpdateUntilDone(session, clock), 1) << session.LastError();
    auto said = [&](const char *what) {
        for (const LiveProblem &p : session.Problems())
            if (p.text.find(what) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(said("music.tbl was made from another track"));
    EXPECT_TRUE(said("live is remaking it"));
    std::vector<std::string> notices;
    for (int i = 0; i < 3000 && notices.empty(); i++) {  // the analysis takes seconds
        session.Update();
        notices = session.TakeNotices();
        usleep(10000);
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("music table remade from brumtolin.mp3"), std::string::npos) << notices[0];
    std::string why;
    std::shared_ptr<const MusicTable> used = mt_Load(&why);
    ASSERT_TRUE(used);
    EXPECT_EQ(used->trackCrc, mt_TrackCrc(mp3.data(), mp3.size()));  // the stand-in, for the rebuild
    EXPECT_EQ(UpdateUntilDone(session, clock), 1);
    EXPECT_TRUE(said("until then live uses the table it remade"));
    // Remade once for these files: no further remake, no further rebuild, the warning stays.
    int reloads = session.Reloads();
    for (int i = 0; i < 300; i++) {
        EXPECT_EQ(session.Update(), 0);
        usleep(10000);
    }
    EXPECT_EQ(session.Reloads(), reloads);
    EXPECT_TRUE(session.TakeNotices().empty());
    EXPECT_TRUE(said("until then live uses the table it remade"));
}

TEST_F(LiveSessionTest, CheckBuildsEverySceneAndNamesTheBrokenOnes) {
    std::string out;
    auto check = [&](int expected) {
        FILE *f = tmpfile();
        EXPECT_EQ(live_Check(dir.path(), f), expected);
        rewind(f);
        char line[512];
        out.clear();
        while (fgets(line, sizeof line, f)) out += line;
        fclose(f);
    };
    check(0);
    EXPECT_NE(out.find("scene02.plg ok\n"), std::string::npos);
    EXPECT_NE(out.find("scene17.plg ok\n"), std::string::npos);
    WriteScript(Script("output= screen(pal=p.pal,in=t,xres=4,yres=4);\nt= texture(in=c.png);\n"));
    check(1);
    EXPECT_NE(out.find("/brumtolin.plg:11: scene06.plg: -> Error: texture 'c.png' not found ! (statement 't')\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("scene07.plg ok\n"), std::string::npos);
    // Files that cannot be had are a start-up failure, named with the reason.
    remove((dir / "brumtolin.dat").c_str());
    check(2);
    EXPECT_EQ(out, "Can't load brumtolin.dat! " + dir.path() + "/brumtolin.dat does not exist.\n");
    // Restore what the fixture set up: check takes the display and the clock for itself.
    gfx_SetSink(&sink);
}

}  // namespace
