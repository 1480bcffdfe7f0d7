// The scene sequencer on a fake clock, a fake music position and scripted keys: the fade
// sequence, manual and automatic switches and their interplay, and the end of the music.
#include <gtest/gtest.h>

#include <map>

#include "base/state.h"
#include "graph/plugin.h"
#include "platform/music.h"
#include "program/sequencer.h"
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
    Sequencer seq{};
    IndexedImage *frame = img_Create(640, 480);
    IndexedImage *endPicture = img_Create(640, 480);
    Palette palette{};

    SequencerHarness() {
        sink.log = &log;
        gfx_SetSink(&sink);
        gfx_Init(0, 640, 480);
        for (const SceneRow &row : seq_SceneTable) {
            outputs.push_back(new TestOutput(row.key, &log));
            seq.outputs[row.key] = outputs.back();
            seq.speeds[row.key] = row.speed;
        }
        seq.frame = frame;
        seq.endPicture = endPicture;
        seq.endPalette = &palette;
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
        img_Destroy(frame);
        img_Destroy(endPicture);
    }
    // Runs until Escape after the given number of frames; returns (scene, level) per frame
    // drawn by the main loop.
    std::vector<std::pair<int, int>> Run(size_t frames) {
        sink.keys[frames] = 27;
        seq_Begin(&seq, '1');
        EXPECT_EQ(seq_Run(&seq), SEQ_ESCAPE);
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
    seq_Begin(&h.seq, '1');
    EXPECT_EQ(seq_Run(&h.seq), SEQ_END_OF_MUSIC);
    EXPECT_EQ(h.log.size(), 3u);
    EXPECT_GT(h.sink.endFrames, 100);  // 9.2 s of cover frames
}

}  // namespace
