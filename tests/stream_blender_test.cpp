// Animations and the Blender: the file format with its square sprites, load failures, frame
// clamping and interpolation, hidden layers, and the Blender's requests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/archive.h"
#include "streams/animation.h"
#include "streams/blender.h"
#include "support/stream_scene.h"

namespace {

// Writes small animation files byte by byte, packs them with their pictures into an archive, and
// checks what ani_Load, ani_Draw and the Blender plug-in make of them. A LayerSpec becomes one
// layer record through AnimationFile, and SetUp stores the results under the entry names the tests
// load. The float and hidden vectors need one value per frame, because AnimationFile writes them
// as they are without comparing their length with the frame count. Drawing is judged mostly by the
// leftmost non-zero column.
struct LayerSpec {
    std::string name;  // at most 9 bytes; shorter names get their zero byte
    int startX, startY;
    std::vector<float> x, y, angle;
    std::vector<uint8_t> hidden;
};

// Layout: nine bytes, the frame and layer counts as 16 bits with the low byte first, then the
// layer records. The layer count is one more than the number of records, since layer 0 has none:
// one record goes with layers = 2, and layers = 1 means no record at all.
Bytes AnimationFile(int frames, int layers, const std::vector<LayerSpec> &specs) {
    Bytes out(9, 'n');
    out.push_back((uint8_t)frames), out.push_back((uint8_t)(frames >> 8));
    out.push_back((uint8_t)layers), out.push_back((uint8_t)(layers >> 8));
    for (const LayerSpec &l : specs) {
        Bytes name(9, 0);
        memcpy(name.data(), l.name.data(), std::min<size_t>(9, l.name.size()));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back((uint8_t)l.startX), out.push_back((uint8_t)(l.startX >> 8));
        out.push_back((uint8_t)l.startY), out.push_back((uint8_t)(l.startY >> 8));
        // The three tracks follow one another whole, all x, then all y, then all angles, not
        // interleaved by frame.
        for (const std::vector<float> *v : {&l.x, &l.y, &l.angle})
            for (float f : *v) {
                uint32_t bits;
                // Copying the bits into an integer and shifting them out fixes the byte order in
                // the file, whatever the order in the machine's memory.
                memcpy(&bits, &f, 4);
                for (int i = 0; i < 4; i++) out.push_back((uint8_t)(bits >> (8 * i)));
            }
        out.insert(out.end(), l.hidden.begin(), l.hidden.end());
    }
    return out;
}

// No value is 0, because 0 is transparent and Left could not tell such a pixel from background.
const std::vector<uint8_t> SPRITE = {1, 2, 3, 4, 5, 6, 7, 8};  // 4 x 2

class BlenderStream : public StreamScene {
protected:
    TempDir dir;
    RequestLog log;
    void SetUp() override {
        StreamScene::SetUp();
        // For three frames the record takes 9 + 4 + 3 * 12 + 3 = 52 bytes, the last three being
        // the hidden flags.
        LayerSpec walk = {"spr", 5, 6, {0, 10, 20}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        LayerSpec hide = {"spr", 0, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}};
        LayerSpec full = {"abcdefghi", 0, 0, {0}, {0}, {0}, {0}};
        LayerSpec missing = {"nope", 0, 0, {0}, {0}, {0}, {0}};
        LayerSpec colour = {"rgb", 0, 0, {0}, {0}, {0}, {0}};
        Bytes shortFile = AnimationFile(3, 2, {walk});
        // The tail must be saved before the resize drops it. Two of the three hidden flags go, so
        // the file ends after the first.
        Bytes cutOff(shortFile.end() - 2, shortFile.end());
        shortFile.resize(shortFile.size() - 2);
        // The order of the last three entries matters: a loader that reads past the end of "cut"
        // finds exactly the missing flags in "cutoff" and would wrongly succeed, while "short" has
        // nothing after it.
        fx_OpenArchive(dir / "test.dat",
                       {{"spr.png", sfx_Png(4, 2, PNG_COLOR_TYPE_PALETTE, SPRITE)},
                        {"abcdefghi.png", sfx_Png(4, 2, PNG_COLOR_TYPE_GRAY, SPRITE)},
                        {"rgb.png", sfx_Png(1, 1, PNG_COLOR_TYPE_RGB, {1, 2, 3})},
                        {"walk", AnimationFile(3, 2, {walk})},
                        {"hide", AnimationFile(3, 2, {hide})},
                        {"fullname", AnimationFile(1, 2, {full})},
                        {"noframes", AnimationFile(0, 2, {{"spr", 0, 0, {}, {}, {}, {}}})},
                        {"nolayers", AnimationFile(4, 1, {})},
                        {"missing", AnimationFile(1, 2, {missing})},
                        {"colour", AnimationFile(1, 2, {colour})},
                        {"cut", shortFile},
                        {"cutoff", cutOff},  // the bytes "cut" lacks, as the next entry
                        {"short", shortFile}});  // last: the archive ends inside it
    }
    // Leftmost column with a drawn pixel, or -1.
    static int Left(const IndexedImage *image) {
        // Columns form the outer loop, so the first hit is the leftmost one. The image must start
        // out as zeros for this to mean anything.
        for (int x = 0; x < image->width; x++)
            for (int y = 0; y < image->height; y++)
                if (image->pixels[x + y * image->width]) return x;
        return -1;
    }
};

TEST_F(BlenderStream, LoadMakesSquareSpritesAndLoopingDifferences) {
    Animation *a = ani_Load("walk");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->frames, 3);
    EXPECT_EQ(a->layers, 2);
    // The first record in the file lands at index 1.
    AnimLayer *l = a->layer[1];
    EXPECT_EQ(l->startX, 5);
    EXPECT_EQ(l->startY, 6);
    // Side 4 + 4 / 2 = 6, the 4 x 2 picture at ((6 - 4) / 2, (6 - 2) / 2).
    ASSERT_EQ(l->picture->width, 6);
    ASSERT_EQ(l->picture->height, 6);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) {
            bool inside = x >= 1 && x < 5 && y >= 2 && y < 4;
            EXPECT_EQ(l->picture->row[y][x], inside ? SPRITE[(x - 1) + (y - 2) * 4] : 0) << x << "," << y;
        }
    // Each entry is the step to the next frame, and the last one leads back to frame 0: 10 - 0, 20
    // - 10, 0 - 20.
    EXPECT_EQ(std::vector<float>(l->dx, l->dx + 3), (std::vector<float>{10, 10, -20}));
    EXPECT_EQ(std::vector<float>(l->dy, l->dy + 3), (std::vector<float>{0, 0, 0}));
    ani_Free(a);
}

TEST_F(BlenderStream, LoadFailures) {
    struct { const char *why; const char *name; bool loads; } cases[] = {
        {"no such entry", "absent", false},
        {"layer picture missing", "missing", false},
        {"layer picture of three channels", "colour", false},
        {"file ends inside the hidden flags", "short", false},
        {"entry ends inside the hidden flags, before the next entry", "cut", false},
        {"a name field of nine characters without its zero byte", "fullname", true},
        {"no layers", "nolayers", true},
        {"no frames", "noframes", true},
    };
    for (auto &c : cases) {
        Animation *a = ani_Load(c.name);
        EXPECT_EQ(a != nullptr, c.loads) << c.why;
        // Also runs with the null of a failed load, so ani_Free has to accept it.
        ani_Free(a);
    }
}

TEST_F(BlenderStream, FrameTimeIsClampedAndInterpolated) {
    // At t = 1.5 x is 10 + 0.5 * 10 = 15. A time past the end stops at 2.99, giving 20 - 0.99 * 20
    // = 0.2, drawn at 0. The layer's startX of 5 does not enter these columns.
    struct { const char *why; float t; int ox; int left; } cases[] = {
        {"frame 0", 0, 0, 0 + 1},
        {"before the first frame", -3, 0, 0 + 1},
        {"halfway from 10 to 20", 1.5f, 0, 15 + 1},
        {"offset by the x input", 1.5f, 7, 22 + 1},
        {"past the end: 99% of the way back to frame 0", 3, 0, 0 + 1},
        {"far past the end", 1e9f, 0, 0 + 1},
        {"not a number", NAN, 30, 30 + 1},
    };
    Animation *a = ani_Load("walk");
    ASSERT_NE(a, nullptr);
    for (auto &c : cases) {
        IndexedImage *image = img_Create(64, 16);
        EXPECT_EQ(ani_Draw(a, c.ox, 4, c.t, image), image);
        // The picture sits one column into its square: the first drawn column is x + 1.
        EXPECT_EQ(Left(image), c.left) << c.why;
        img_Destroy(image);
    }
    ani_Free(a);
}

TEST_F(BlenderStream, HiddenFramesAndEmptyAnimationsDrawNothing) {
    // The whole part of the time picks the flag, so 1.99 still uses frame 1 and nothing fades
    // between frames.
    struct { const char *why; const char *name; float t; bool drawn; } cases[] = {
        {"shown in frame 0", "hide", 0.9f, true},
        {"hidden for all of frame 1", "hide", 1.0f, false},
        {"hidden for all of frame 1, to its end", "hide", 1.99f, false},
        {"shown again in frame 2", "hide", 2.0f, true},
        {"no frames", "noframes", 0, false},
        {"no layers", "nolayers", 1, false},
    };
    for (auto &c : cases) {
        Animation *a = ani_Load(c.name);
        ASSERT_NE(a, nullptr) << c.why;
        IndexedImage *image = img_Create(32, 16);
        ani_Draw(a, 4, 4, c.t, image);
        EXPECT_EQ(Left(image) >= 0, c.drawn) << c.why;
        img_Destroy(image);
        ani_Free(a);
    }
}

TEST_F(BlenderStream, AsksInThenFrameThenYThenX) {
    Build({"in = constant();", "f = constant();", "x = constant();", "y = constant();",
           "out = blender(ani=walk,in=in,frame=f,x=x,y=y);"});
    ProbeStream *in = Stand("in", new ProbeStream(&log, "in", 0));
    Stand("f", new ProbeValue(&log, "frame", 1.5f));
    Stand("x", new ProbeValue(&log, "x", 3.9f));
    Stand("y", new ProbeValue(&log, "y", 2));
    IndexedImage *image = Get("out")->GetStream(40, 12);
    // The order differs from the parameter list, where x stands before y.
    EXPECT_EQ(log, (RequestLog{"in 40x12", "frame", "y", "x"}));
    EXPECT_EQ(image, in->image);
    // The animation gives 15 at time 1.5, the x input 3.9 counts as 3, and the picture starts one
    // column into its square. The in image is filled with 0, so only the sprite is found.
    EXPECT_EQ(Left(image), 15 + 3 + 1);
}

TEST_F(BlenderStream, MissingAnimationEndsTheBuild) {
    // "absent" has no entry, while "missing" has one whose layer picture is not there. Both end
    // with the same message, which names the animation and not the picture.
    for (const char *name : {"absent", "missing"}) {
        Build({std::string("out = blender(ani=") + name + ");"});
        EXPECT_EQ(ExpectExit([&] { Get("out"); }), std::string("-> Error: animation ") + name + " not found !\n");
        lst_Free(list);
        list = nullptr;
    }
}

}  // namespace
