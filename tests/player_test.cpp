// The demo player on a fake clock, a fake music position and scripted keys, run by the
// program's loop: the fade sequence, manual and automatic switches and their interplay, the
// end of the music, and the quit answers (Escape, the close button) in every phase.
#include <gtest/gtest.h>

#include <map>

#include "base/state.h"
#include "graph/plugin.h"
#include "platform/music.h"
#include "program/player.h"
#include "support/fakes.h"

namespace {

struct Draw {
    int scene;
    int level;
    bool hit[256];
    double sceneTime;
};

// A scene output that records what it was asked to draw with.
class TestOutput : public Stream {
public:
    TestOutput(int scene, std::vector<Draw> *log) : Stream(nullptr, nullptr), scene(scene), log(log) {}
    IndexedImage *GetStream(int, int) override {
        Draw d{scene, fadeLevel, {}, tim_SceneTime()};
        for (int i = 0; i < 256; i++) d.hit[i] = keyHit[i] != 0;
        log->push_back(d);
        return nullptr;
    }
    int scene;
    std::vector<Draw> *log;
};

// Keys and music positions scripted by the number of frames drawn so far.
class ScriptSink : public GfxSink {
public:
    void WritePalette(const uint8_t *) override {}
    void Copy(const IndexedImage *, int, int, int, int) override { endFrames++; }
    int ReadKey() override {
        auto it = keys.find(log->size());
        if (it == keys.end() || it->second == 0) return 0;
        int k = it->second;
        it->second = 0;
        return k;
    }
    std::map<size_t, int> keys;  // frames drawn -> key read after that frame
    const std::vector<Draw> *log = nullptr;
    int endFrames = 0;
};

struct SequencerHarness {
    FakeClock clock{0.0005};
    ScriptSink sink;
    FakePlayer player;
    std::vector<Draw> log;
    std::vector<TestOutput *> outputs;
    std::map<size_t, int64_t> positions;  // frames drawn -> music position from then on
    DemoPlayer demo;
    IndexedImage *endPicture = img_Create(640, 480);
    Palette palette{};

    SequencerHarness() {
        sink.log = &log;
        gfx_SetSink(&sink);
        gfx_Init(0, 640, 480);
        for (const SceneRow &row : seq_SceneTable) {
            outputs.push_back(new TestOutput(row.key, &log));
            demo.SetScene(row.key, nullptr, outputs.back(), row.speed);
        }
        demo.SetPictures(nullptr, nullptr, endPicture, &palette);
        player.position = [this] {
            int64_t p = 0;
            for (auto &[at, value] : positions)
                if (log.size() >= at) p = value;
            return p;
        };
        mus_SetPlayer(&player);
        mus_Open("x.mp3");
        memset(keyHit, 0, sizeof keyHit);
    }
    ~SequencerHarness() {
        mus_Close();
        mus_SetPlayer(nullptr);
        gfx_Exit();
        gfx_SetSink(nullptr);
        for (TestOutput *o : outputs) delete o;
        img_Destroy(endPicture);
    }
    // Runs from the first scene until Escape after the given number of frames; returns
    // (scene, level) per frame drawn after the first scene's first one.
    std::vector<std::pair<int, int>> Run(size_t frames) {
        sink.keys[frames] = 27;
        demo.StartScenes();
        ply_Run(&demo);
        EXPECT_TRUE(demo.QuitAsked());
        EXPECT_FALSE(demo.Ended());
        std::vector<std::pair<int, int>> shown;
        for (size_t i = 1; i < log.size(); i++) shown.push_back({log[i].scene, log[i].level});
        return shown;
    }
};

using Shown = std::vector<std::pair<int, int>>;

Shown Frames(std::initializer_list<std::pair<int, int>> list) { return Shown(list); }

TEST(Sequencer, SwitchFadesOutSevenFramesThenFadesIn) {
    SequencerHarness h;
    h.sink.keys[2] = '2';  // read after the main loop's first frame
    Shown shown = h.Run(17);
    Shown expect = Frames({{'1', 0}, {'1', -10}, {'1', -20}, {'1', -30}, {'1', -40}, {'1', -50},
                           {'1', -60}, {'1', -70}, {'2', -54}, {'2', -44}, {'2', -34}, {'2', -24},
                           {'2', -14}, {'2', -4}, {'2', 0}, {'2', 0}});
    EXPECT_EQ(shown, expect);
    EXPECT_TRUE(h.log[2].hit[(int)'2']);  // the key's flag is seen by exactly one frame
    EXPECT_FALSE(h.log[3].hit[(int)'2']);
    // The old scene keeps its time through the fade-out; the new one starts at the switch.
    EXPECT_GT(h.log[8].sceneTime, h.log[2].sceneTime);
    EXPECT_LT(h.log[9].sceneTime, 0.01);
    EXPECT_EQ(sceneSpeed, 0.8);
}

TEST(Sequencer, KeysThatStartNoSwitch) {
    for (int key : {'a', 't', '1'}) {  // no scene, lower-case t, the scene on screen
        SequencerHarness h;
        h.sink.keys[2] = key;
        Shown shown = h.Run(5);
        for (auto &[scene, level] : shown) EXPECT_EQ(std::make_pair(scene, level), std::make_pair((int)'1', 0)) << key;
        EXPECT_TRUE(h.log[2].hit[key]);
        EXPECT_FALSE(h.log[3].hit[key]);
    }
}

TEST(Sequencer, KeysDuringFades) {
    struct Case { const char *why; int secondKey; size_t at; Shown expectTail; } cases[] = {
        {"another scene during the fade-out restarts it", '3', 4,
         Frames({{'1', -10}, {'1', -20}, {'1', -30}, {'1', -40}, {'1', -50}, {'1', -60}, {'1', -70}, {'3', -54}})},
        {"the pending scene again restarts it too", '2', 4,
         Frames({{'1', -10}, {'1', -20}, {'1', -30}, {'1', -40}, {'1', -50}, {'1', -60}, {'1', -70}, {'2', -54}})},
        {"the scene on screen does not cancel it", '1', 4,
         Frames({{'1', -30}, {'1', -40}, {'1', -50}, {'1', -60}, {'1', -70}, {'2', -54}, {'2', -44}, {'2', -34}})},
    };
    for (const Case &c : cases) {
        SequencerHarness h;
        h.sink.keys[2] = '2';
        h.sink.keys[c.at] = c.secondKey;
        Shown shown = h.Run(c.at + 8);
        Shown tail(shown.end() - 8, shown.end());
        EXPECT_EQ(tail, c.expectTail) << c.why;
    }
    SequencerHarness h;  // a key during the fade-in fades out from level 0 again
    h.sink.keys[2] = '2';
    h.sink.keys[11] = '3';
    Shown shown = h.Run(13);
    EXPECT_EQ(shown[9], std::make_pair((int)'2', -44));
    EXPECT_EQ(shown[10], std::make_pair((int)'2', -10));
}

TEST(Sequencer, AutomaticRowsWinOverManualKeys) {
    {   // passing the first threshold switches to scene 2 and sets its flag, not the user's
        SequencerHarness h;
        h.positions[3] = 2982545;
        h.sink.keys[3] = 'a';
        Shown shown = h.Run(6);
        EXPECT_EQ(shown[2], std::make_pair((int)'1', -10));
        EXPECT_TRUE(h.log[3].hit[(int)'2']);
        EXPECT_FALSE(h.log[3].hit[(int)'a']);
    }
    {   // exactly at the threshold nothing happens (strictly greater)
        SequencerHarness h;
        h.positions[0] = 2982544;
        Shown shown = h.Run(4);
        for (auto &[scene, level] : shown) EXPECT_EQ(level, 0);
    }
    {   // a manual switch while past the row's threshold is overridden toward the row's target
        SequencerHarness h;
        h.positions[0] = 2982545;
        h.sink.keys[1] = '5';
        Shown shown = h.Run(10);
        EXPECT_EQ(shown.back().first, '2');
    }
    {   // passed thresholds chain their switches; a jump back to a passed scene is followed
        // at once by its row's switch again
        SequencerHarness h;
        h.positions[0] = 4264169;  // past rows '1' and '2'
        h.sink.keys[40] = '1';
        Shown shown = h.Run(80);
        std::vector<int> scenes;
        for (auto &[scene, level] : shown)
            if (scenes.empty() || scenes.back() != scene) scenes.push_back(scene);
        EXPECT_EQ(scenes, (std::vector<int>{'1', '2', '3', '1', '2', '3'}));
    }
}

TEST(Sequencer, EndOfMusicRunsTheEndPictureWhateverTheScene) {
    SequencerHarness h;
    h.positions[3] = 17000001;
    h.demo.StartScenes();
    ply_Run(&h.demo);
    EXPECT_TRUE(h.demo.Ended());
    EXPECT_FALSE(h.demo.QuitAsked());
    EXPECT_EQ(h.log.size(), 3u);
    EXPECT_GT(h.sink.endFrames, 100);  // 9.2 s of cover frames
}

}  // namespace

namespace {

// A scene output that shows a small picture, as a Screen does.
class ShowingOutput : public Stream {
public:
    ShowingOutput() : Stream(nullptr, nullptr) {}
    IndexedImage *GetStream(int, int) override {
        gfx_Show(image, &palette, fadeLevel != 0, fadeLevel, 4, 4);
        return nullptr;
    }
    IndexedImage *image = img_Create(4, 4);
    Palette palette{};
    ~ShowingOutput() override { img_Destroy(image); }
};

// The phase of every frame shown, and after how many shown frames each key was read.
class OrderSink : public GfxSink {
public:
    void WritePalette(const uint8_t *) override {}
    void Copy(const IndexedImage *, int, int, int, int) override {
        frames.push_back(demo->Phase());
        if (onFrame) onFrame(demo->Phase());
    }
    int ReadKey() override {
        keyReads.push_back(frames.size());
        int key = pending;
        pending = 0;
        return key;
    }
    const DemoPlayer *demo = nullptr;
    std::vector<DemoPhase> frames;
    std::vector<size_t> keyReads;
    int pending = 0;  // the next key read's answer
    std::function<void(DemoPhase)> onFrame;
};

// The whole running order on a fake clock: the title, black, intro and scenes, with pictures,
// an intro palette and eleven small scenes, and music that follows the clock.
struct OrderHarness {
    FakeClock clock{0.01};
    OrderSink sink;
    ClockMusic music{&clock};
    DemoPlayer demo;
    IndexedImage *title = img_Create(640, 480), *endPicture = img_Create(640, 480);
    Palette titlePalette{}, endPalette{};
    std::vector<ShowingOutput *> outputs;

    OrderHarness() {
        sink.demo = &demo;
        gfx_SetSink(&sink);
        gfx_Init(0, 640, 480);
        mus_SetPlayer(&music);
        mus_Open("x.mp3");
        DemoIntro intro{};
        intro.palette = (Palette *)calloc(1, sizeof(Palette));
        demo.SetIntro(intro);
        demo.SetPictures(title, &titlePalette, endPicture, &endPalette);
        for (const SceneRow &row : seq_SceneTable) {
            outputs.push_back(new ShowingOutput());
            demo.SetScene(row.key, nullptr, outputs.back(), row.speed);
        }
    }
    ~OrderHarness() {
        demo.Release();
        mus_Close();
        mus_SetPlayer(nullptr);
        gfx_Exit();
        gfx_SetSink(nullptr);
        for (ShowingOutput *o : outputs) delete o;
        img_Destroy(title);
        img_Destroy(endPicture);
    }
    size_t First(DemoPhase phase) const {
        return (size_t)(std::find(sink.frames.begin(), sink.frames.end(), phase) - sink.frames.begin());
    }
    bool KeyReadAfter(size_t framesShown) const {
        return std::find(sink.keyReads.begin(), sink.keyReads.end(), framesShown) != sink.keyReads.end();
    }
};

TEST(Player, RunsTheOrderAndReadsAKeyAfterEveryFrameButTheBlackAndTheFirstScene) {
    OrderHarness h;
    int sceneFrames = 0;
    h.sink.onFrame = [&](DemoPhase phase) {
        if (phase == DEMO_SCENES && ++sceneFrames == 5) h.sink.pending = KEY_ESCAPE;
    };
    h.demo.StartTitle();
    ply_Run(&h.demo);
    ASSERT_TRUE(h.demo.QuitAsked());
    // The phases in order, each a run of frames.
    std::vector<DemoPhase> order;
    for (DemoPhase p : h.sink.frames)
        if (order.empty() || order.back() != p) order.push_back(p);
    EXPECT_EQ(order, (std::vector<DemoPhase>{DEMO_TITLE, DEMO_BLANK, DEMO_INTRO, DEMO_SCENES}));
    size_t blank = h.First(DEMO_BLANK), scenes = h.First(DEMO_SCENES);
    // The title's last frame is followed by a key read; the two black frames after it are not.
    EXPECT_TRUE(h.KeyReadAfter(blank - 2));
    EXPECT_FALSE(h.KeyReadAfter(blank - 1));
    EXPECT_FALSE(h.KeyReadAfter(blank));
    EXPECT_TRUE(h.KeyReadAfter(blank + 1));
    // The first scene's first frame is not followed by one; every later frame is.
    EXPECT_FALSE(h.KeyReadAfter(scenes + 1));
    for (size_t n = scenes + 2; n <= h.sink.frames.size(); n++) EXPECT_TRUE(h.KeyReadAfter(n)) << n;
    EXPECT_EQ(h.sink.frames.size(), scenes + 5);
    // One second of black and ten of intro, a frame or so either way.
    EXPECT_TRUE(h.music.playing);
    EXPECT_EQ(h.demo.Scene(), seq_SceneTable[0].key);
}

// Escape and the close button end the run in every phase: no frame is drawn after the key is
// read, nor after the close button is pressed.
TEST(Player, EscapeAndTheCloseButtonEndEveryPhase) {
    for (DemoPhase phase : {DEMO_TITLE, DEMO_BLANK, DEMO_INTRO, DEMO_SCENES}) {
        for (bool closeButton : {false, true}) {
            OrderHarness h;
            h.sink.onFrame = [&](DemoPhase shown) {
                if (shown != phase) return;
                if (closeButton)
                    gfx_AskClose();
                else
                    h.sink.pending = KEY_ESCAPE;
            };
            h.demo.StartTitle();
            ply_Run(&h.demo);
            EXPECT_TRUE(h.demo.QuitAsked()) << phase << closeButton;
            EXPECT_FALSE(h.demo.Ended());
            // The first frame of a phase without a key read after it (the first scene's) is
            // followed by one more before Escape is read.
            size_t extra = phase == DEMO_SCENES && !closeButton ? 1 : 0;
            EXPECT_EQ(h.sink.frames.size(), h.First(phase) + 1 + extra) << phase << closeButton;
        }
    }
}

// Escape during the title's hold (nothing new is shown then) ends it within a wait.
TEST(Player, EscapeDuringTheTitlesHoldEndsAtOnce) {
    OrderHarness h;
    struct HoldKeys : OrderSink {
        const FakeClock *clock = nullptr;
        int ReadKey() override { return clock->Now() >= 10.2 ? KEY_ESCAPE : 0; }
    } sink;
    sink.clock = &h.clock;
    sink.demo = &h.demo;
    gfx_SetSink(&sink);
    double start = h.clock.Now();
    h.demo.StartTitle();
    ply_Run(&h.demo);
    EXPECT_TRUE(h.demo.QuitAsked());
    EXPECT_LT(h.clock.Now() - start, 10.3);  // the reveal takes 9.2 s, the hold 4 s more
    gfx_SetSink(&h.sink);
}

// A seek to any demo time puts the player where the timeline says the demo is, and the next
// frame shows it with its palette (the title's hold too, once).
TEST(Player, SeekTimeLandsWhereTheTimelineSays) {
    OrderHarness h;
    const double title = tml_TitleSeconds(), bps = (double)CLOCK_MUSIC_BPS;
    const double scene3 = title + (double)tml_SceneStart('3', CLOCK_MUSIC_BPS) / bps;
    const double scene0 = title + (double)tml_SceneStart('0', CLOCK_MUSIC_BPS) / bps;
    struct Case { const char *why; double at; } cases[] = {
        {"the title's reveal", 0.5},         {"the title's hold", 11.0},
        {"the title's fade", 14.5},          {"the black", title + 0.5},
        {"the intro", title + 6},            {"a second into scene 3", scene3 + 1},
        {"scene 0, speed 0.8", scene0 + 2},  {"the end picture", tml_DemoSeconds(CLOCK_MUSIC_BPS) - 2},
        {"back into the title", 3.0},
    };
    for (const Case &c : cases) {
        h.demo.SeekTime(c.at);
        DemoPoint at = tml_AtTime(c.at, CLOCK_MUSIC_BPS);
        EXPECT_EQ(h.demo.Phase(), at.phase) << c.why;
        if (at.phase == DEMO_SCENES) {
            EXPECT_EQ(h.demo.Scene(), at.scene) << c.why;
            EXPECT_NEAR(h.demo.SceneSeconds(), at.sceneTime, 0.05) << c.why;
        }
        if (at.phase == DEMO_BLANK || at.phase == DEMO_INTRO) {
            EXPECT_NEAR(h.demo.SceneSeconds(), at.sceneTime, 0.05) << c.why;
        }
        // The music is where the demo is; in the title it waits at its start.
        double music = at.phase == DEMO_TITLE ? 0 : c.at - title;
        EXPECT_NEAR(mus_Position() / bps, music, 0.05) << c.why;
        size_t shown = h.sink.frames.size();
        EXPECT_EQ(h.demo.Draw(), PLY_FRAME) << c.why;
        h.demo.Shown();
        EXPECT_EQ(h.sink.frames.size(), shown + 1) << c.why;
    }
}

}  // namespace

namespace {

// Pausing keeps the frame on screen: paused, a frame drawn again (an edit elsewhere, a tweak) is
// drawn at exactly its moment, however the clock moved meanwhile and however many readings the
// frame takes.
TEST(Player, APausedFrameIsDrawnAtThePausedMomentEveryTime) {
    SequencerHarness h;
    h.demo.StartScene('2');
    h.clock.Advance(1.25);
    ASSERT_EQ(h.demo.Draw(), PLY_FRAME);
    h.demo.Shown();
    h.clock.Advance(0.01);  // the next frame is due when the pause comes
    h.demo.SetPaused(true);
    double paused = h.demo.SceneSeconds();
    EXPECT_GT(paused, 0.9);
    EXPECT_EQ(paused, h.log.back().sceneTime);
    for (int i = 0; i < 3; i++) {
        h.clock.Advance(0.7);
        h.demo.AskRedraw();
        ASSERT_EQ(h.demo.Draw(), PLY_FRAME);
        h.demo.Shown();
        EXPECT_EQ(h.log.back().sceneTime, paused);
        EXPECT_EQ(h.demo.SceneSeconds(), paused);
    }
    h.demo.SetPaused(false);
    h.clock.Advance(0.5);
    ASSERT_EQ(h.demo.Draw(), PLY_FRAME);
    EXPECT_GT(h.log.back().sceneTime, paused + 0.5 * 0.8 - 0.01);  // scene '2' runs at 0.8
}

}  // namespace
