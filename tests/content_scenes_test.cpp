// The built demo content run through the engine without a display: every scene builds from
// the script, renders frames at several scene times, moves with the clock, looks different
// from every other scene and answers its keys; the 3D intro renders a changing picture.
// Skipped when the content is not built; the scenes also wait for every plug-in type to be in
// the factory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/archive.h"
#include "base/image.h"
#include "base/state.h"
#include "graph/entry.h"
#include "graph/factory.h"
#include "graph/plugin.h"
#include "intro3d/render.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "png/png.h"
#include "support/fixtures.h"
#include "video/screen.h"

namespace {

const std::string binaryDir = BRUM_BINARY_DIR;

struct FrameCapture : GfxSink {
    uint64_t hash = 0;
    int copies = 0;
    long lit = 0;  // pixels other than index 0
    void WritePalette(const uint8_t *) override {}
    void Copy(const IndexedImage *image, int, int, int width, int height) override {
        uint64_t h = FX_HASH_START;  // over the shown pixels
        lit = 0;
        const int shownWidth = width < image->width ? width : image->width;
        for (int y = 0; y < height && y < image->height; y++) {
            const uint8_t *row = image->pixels + (size_t)y * image->width;
            h = fx_Hash(row, shownWidth > 0 ? (size_t)shownWidth : 0, h);
            for (int x = 0; x < shownWidth; x++) lit += row[x] != 0;
        }
        hash = h;
        copies++;
    }
};

struct ExitCalled : std::runtime_error {
    explicit ExitCalled(int code) : std::runtime_error("exit " + std::to_string(code)) {}
};
void ThrowOnExit(int code) { throw ExitCalled(code); }

struct SceneRow {
    char key;
    const char *dir, *section;
    double speed;
    char sceneKey;  // a key the scene answers on screen, 0 for none
};
const SceneRow scenes[] = {
    {'1', "02/", "scene02.plg", 0.8, 0},   {'2', "03/", "scene03.plg", 0.8, 0},
    {'3', "06/", "scene06.plg", 1.0, 0},   {'4', "07/", "scene07.plg", 0.8, 's'},
    {'5', "08/", "scene08.plg", 0.8, 'p'}, {'6', "09/", "scene09.plg", 1.0, 0},
    {'7', "10/", "scene10.plg", 0.8, 'w'}, {'8', "11/", "scene11.plg", 1.0, '+'},
    {'9', "13/", "scene13.plg", 1.0, 'b'}, {'0', "14/", "scene14.plg", 0.8, 0},
    {'T', "17/", "scene17.plg", 0.8, 0},
};

// The clock the scenes read: set by each frame, so that a frame's time is exactly its own and
// values that add time up (an integral) repeat from run to run on a loaded machine too.
int64_t virtualNanos = 0;
int64_t VirtualClock(void) { return virtualNanos; }

bool Exists(const std::string &path) {
    FILE *f = fopen(path.c_str(), "rb");
    if (f) fclose(f);
    return f != nullptr;
}

class ContentScenesTest : public ::testing::Test {
protected:
    FrameCapture capture;
    void SetUp() override {
        if (!Exists(binaryDir + "/brumtolin.dat") || !Exists(binaryDir + "/brumtolin.plg"))
            GTEST_SKIP() << "content not built (BRUM_CONTENT=OFF)";
        gfx_SetSink(&capture);
        ASSERT_EQ(gfx_Start(), 1);
        clk_SetSource(VirtualClock);
        virtualNanos = 0;
        tim_Start();
        ASSERT_EQ(dat_Init((binaryDir + "/brumtolin.dat").c_str()), 1);
        static const std::string script = binaryDir + "/brumtolin.plg";  // kept by the loader
        lst_SetScript(script.c_str());
        sys_SetExitHook(ThrowOnExit);
        memset(keyHit, 0, sizeof keyHit);
        fadeLevel = 0;
    }
    void TearDown() override {
        clk_SetSource(nullptr);
        sys_SetExitHook(nullptr);
        gfx_SetSink(nullptr);
        lst_SetScript(nullptr);
        memset(keyHit, 0, sizeof keyHit);
        dat_SetDir("");
    }
    // Renders one shown frame at scene time t.
    uint64_t Frame(PlugIn *output, double t) {
        virtualNanos = (int64_t)llround(t / sceneSpeed * 1e9);
        sceneStart = 0;
        int before = capture.copies;
        output->GetStream(256, 256);
        EXPECT_EQ(capture.copies, before + 1);
        return capture.hash;
    }
};

TEST_F(ContentScenesTest, EverySceneRendersMovesAndDiffersFromTheOthers) {
    for (const char *type : {"loop", "texture", "screen", "mirror", "oscilator", "constant",
                             "window", "mixer", "path", "key", "fork", "selector", "blender",
                             "shift"}) {
        if (!fac_Find(type)) GTEST_SKIP() << "plug-in type " << type << " not built yet";
    }
    std::map<uint64_t, char> owner;
    const double times[] = {0.5, 2.0, 4.0};
    for (const SceneRow &row : scenes) {
        SCOPED_TRACE(row.section);
        dat_SetDir(row.dir);
        PlugIn *output = nullptr;
        PlugInEntry *list = nullptr;
        try {
            list = lst_Load(row.section, nullptr);
            ASSERT_NE(list, nullptr);
            list->root = list;
            lst_SetRoot(list->next, list);
            output = plg_Get(list, "output");
            sceneSpeed = row.speed;
            output->GetStream(0, 0);
            // Step at 30 frames a second so feedback builds up as on screen.
            std::set<uint64_t> seen;
            double t = 0.0;
            for (double want : times) {
                uint64_t hash = 0;
                for (; t <= want; t += 1.0 / 30) hash = Frame(output, t);
                EXPECT_GT(capture.lit, 640L * 480 / 20) << "nearly black at " << want;
                seen.insert(hash);
                auto [it, added] = owner.emplace(hash, row.key);
                EXPECT_TRUE(added || it->second == row.key)
                    << "same frame as the scene on key " << it->second;
            }
            EXPECT_EQ(seen.size(), 3u) << "frames do not change with time";
            if (row.sceneKey) {
                // The key taken at one frame; its effect seen at once (a choice) or as time goes
                // on (a speed added up): the frame half a second on, against the same scene
                // built anew and run without the key.
                const double at = 4.6789;
                auto run = [&](bool press) {
                    PlugInEntry *fresh = lst_Load(row.section, nullptr);
                    fresh->root = fresh;
                    lst_SetRoot(fresh->next, fresh);
                    PlugIn *out = plg_Get(fresh, "output");
                    for (double u = 0; u < at; u += 1.0 / 30) Frame(out, u);
                    keyHit[(unsigned char)row.sceneKey] = press;
                    Frame(out, at);
                    keyHit[(unsigned char)row.sceneKey] = 0;
                    uint64_t hash = Frame(out, at + 0.5);
                    lst_Free(fresh);
                    return hash;
                };
                uint64_t still = run(false), again = run(false), pressed = run(true);
                EXPECT_EQ(again, still) << "the scene built anew does not repeat itself";
                EXPECT_NE(pressed, still) << "key '" << row.sceneKey << "' changes nothing";
            }
        } catch (const ExitCalled &e) {
            ADD_FAILURE() << "the scene ended the program: " << e.what();
        }
        if (list) lst_Free(list);
    }
}

TEST_F(ContentScenesTest, IntroRendersAChangingCity) {
    dat_SetDir("");
    IndexedImage *tb = png_LoadImage("01/tb.png");
    IndexedImage *tm = png_LoadImage("01/tm.png");
    IndexedImage *tf = png_LoadImage("01/tf.png");
    ASSERT_TRUE(tb && tm && tf);
    for (IndexedImage *t : {tb, tm, tf}) {
        EXPECT_EQ(t->width, 256);
        EXPECT_EQ(t->height, 256);
    }
    IndexedImage *frame = img_Create(640, 480);
    R3dRenderer renderer = {};
    ASSERT_EQ(r3d_Load(&renderer, "01/lepo1.3ds", tb->pixels, tf->pixels, tm->pixels, frame->pixels), 1)
        << r3d_Failure(&renderer);
    std::set<uint64_t> seen;
    for (float t : {0.0f, 25.0f, 50.0f, 75.0f, 99.0f}) {
        memset(frame->pixels, 0, 640 * 480);
        r3d_Render(&renderer, t);
        capture.Copy(frame, 0, 0, 640, 480);
        EXPECT_GT(capture.lit, 640L * 480 / 3) << "mostly black at keyframe " << t;
        seen.insert(capture.hash);
    }
    EXPECT_EQ(seen.size(), 5u);
    r3d_Free(&renderer);
    for (IndexedImage *image : {tb, tm, tf, frame}) img_Destroy(image);
}

TEST_F(ContentScenesTest, StillPicturesAndPalettesLoad) {
    dat_SetDir("");
    for (const char *name : {"01/brumtol.png", "17/titbkg.png"}) {
        IndexedImage *picture = png_LoadImage(name);
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_EQ(picture->width, 640) << name;
        EXPECT_EQ(picture->height, 480) << name;
        img_Destroy(picture);
    }
    for (const char *name : {"01/lepo1.pal", "01/brumtol.pal", "17/my.pal"}) {
        Palette *palette = pal_Load(name);
        ASSERT_NE(palette, nullptr) << name;
        // Ramps: index 0 black, the last entry the brightest.
        EXPECT_EQ(palette->rgb[0] + palette->rgb[1] + palette->rgb[2], 0) << name;
        EXPECT_GT(palette->rgb[765] + palette->rgb[766] + palette->rgb[767], 150) << name;
        free(palette);  // pal_Load allocates with malloc
    }
}

}  // namespace
