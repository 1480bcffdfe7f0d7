// The readers and the renderer on two threads at once: each thread inflates a stream, reads
// and loads a PNG picture, reads a 3DS scene and draws frames of it, over and over, each with
// inputs of its own; everything it makes must equal what one thread alone made of the same
// inputs. State shared between two runs would mix the two threads' inputs into wrong output
// (and under ThreadSanitizer shows as a race even where the output happens to come out right).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/image.h"
#include "intro3d/render.h"
#include "intro3d/tds_reader.h"
#include "png/inflate.h"
#include "png/png.h"
#include "support/fixtures.h"
#include "support/png_support.h"
#include "support/room_scene.h"

namespace {

enum { ROUNDS = 3, FRAMES = 5 };

// What one thread is given: a zlib stream, a PNG file (also in the archive), a 3DS scene in the
// archive and its textures.
struct Inputs {
    Bytes zlib;
    Bytes png;
    std::string pngEntry, sceneEntry;
    std::vector<uint8_t> tex[3];
};

// What a run made of them, each as a hash (a flush at a time, so that the pieces count too).
struct Outputs {
    uint64_t inflated = 0;
    int inflateResult = -1;
    uint64_t pngPixels = 0;
    std::string pngTitle;
    int pngResult = -1;
    uint64_t loaded = 0;
    uint64_t scene = 0;
    std::vector<uint64_t> frames;
    std::string failure;
    bool operator==(const Outputs &o) const {
        return inflated == o.inflated && inflateResult == o.inflateResult && pngPixels == o.pngPixels &&
               pngTitle == o.pngTitle && pngResult == o.pngResult && loaded == o.loaded && scene == o.scene &&
               frames == o.frames && failure == o.failure;
    }
};

int HashPiece(void *context, const uint8_t *data, uint32_t n) {
    uint64_t *h = (uint64_t *)context;
    *h = fx_Hash((const uint8_t *)&n, sizeof n, *h);
    *h = fx_Hash(data, n, *h);
    std::this_thread::yield();  // let the other thread's stream move on between pieces
    return 0;
}

uint8_t NoMore(InfInput *input) {
    input->fill++;
    return 0;
}

uint64_t SceneDigest(const Scene3D *s) {
    uint64_t h = FX_HASH_START;
    for (int i = 0; i < s->meshCount; i++) {
        const SceneMesh &m = s->meshes[i];
        h = fx_Hash((const uint8_t *)m.name, sizeof m.name, h);
        h = fx_Hash((const uint8_t *)m.vertices, m.vertexCount * sizeof *m.vertices, h);
        h = fx_Hash((const uint8_t *)m.faces, m.faceCount * sizeof *m.faces, h);
        h = fx_Hash((const uint8_t *)&m.base, sizeof m.base, h);
    }
    return fx_Hash((const uint8_t *)&s->faceTotal, sizeof s->faceTotal, h);
}

Outputs ReadAll(const Inputs &in) {
    Outputs out;
    std::unique_ptr<InfState> s(new InfState);
    s->input = InfInput{in.zlib.data(), (uint32_t)in.zlib.size(), 0, NoMore, nullptr};
    s->sink = HashPiece;
    s->sinkContext = &out.inflated;
    s->checkAdler = true;
    s->plainFastLoop = false;
    out.inflated = FX_HASH_START;
    out.inflateResult = zlib_Begin(s.get());
    if (out.inflateResult == 0) out.inflateResult = inf_Inflate(s.get());
    int end = zlib_End(s.get());
    if (out.inflateResult == 0) out.inflateResult = end;

    PngInfo info;
    FILE *f = fmemopen(const_cast<uint8_t *>(in.png.data()), in.png.size(), "rb");
    out.pngResult = f ? png_Read(f, &info) : 99;
    if (f) fclose(f);
    if (out.pngResult == 0) {
        out.pngPixels = fx_Hash(info.pixels, (size_t)info.width * info.height * info.channels);
        if (info.texts[PNG_TITLE]) out.pngTitle = info.texts[PNG_TITLE];
        png_FreeInfo(&info);
    }
    if (IndexedImage *image = png_LoadImage(in.pngEntry.c_str())) {
        out.loaded = fx_Hash(image->pixels, (size_t)image->width * image->height);
        img_Destroy(image);
    }

    if (Scene3D *scene = tds_Read(in.sceneEntry.c_str())) {
        out.scene = SceneDigest(scene);
        scn_Free(scene);
    }
    R3dRenderer renderer = {};
    std::vector<uint8_t> frame(640 * 480, 0);
    std::vector<uint8_t> tex[3] = {in.tex[0], in.tex[1], in.tex[2]};
    if (r3d_Load(&renderer, in.sceneEntry.c_str(), tex[0].data(), tex[1].data(), tex[2].data(), frame.data())) {
        for (int i = 0; i < FRAMES; i++) {
            std::fill(frame.begin(), frame.end(), 0);
            r3d_Render(&renderer, 3.0f + 19.5f * i);
            out.frames.push_back(fx_Hash(frame.data(), frame.size()));
            std::this_thread::yield();
        }
    }
    out.failure = r3d_Failure(&renderer);
    r3d_Free(&renderer);
    return out;
}

// A picture with smooth parts and noise, filtered every way.
PngPicture Picture(uint32_t w, uint32_t h, int depth, int colourType, int interlace, uint32_t seed) {
    auto sample = [seed, depth](uint32_t x, uint32_t y, int c) {
        uint32_t v = (x * 2654435761u) ^ (y * 40503u + seed) ^ (uint32_t)c * 977u;
        return (int)(((x / 8 + y / 8) * 5 + (v >> 7) % 3) & ((1u << depth) - 1));
    };
    auto filter = [](int pass, uint32_t row) { return (int)((row + pass) % 5); };
    return PngPicture{w, h, depth, colourType, interlace, sample, filter};
}

// The PNG file with a zTXt title after IHDR (signature and IHDR come first, 33 bytes).
Bytes WithTitle(Bytes png, const std::string &title) {
    Bytes data = {'T', 'i', 't', 'l', 'e', 0, 0};
    Bytes text = pt_Compress(Bytes(title.begin(), title.end()));
    data.insert(data.end(), text.begin(), text.end());
    Bytes chunk = pt_Chunk("zTXt", data);
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    return png;
}

TEST(ReaderThreads, TwoOfEachAtOnceMakeWhatOneAloneMakes) {
    TempDir dir;
    Inputs in[2];
    in[0].zlib = pt_Compress(pt_ImageData(Picture(300, 200, 8, 2, 0, 1)), 6);
    in[1].zlib = pt_Compress(pt_ImageData(Picture(257, 190, 8, 0, 1, 2)), 9, 0, 10);  // a 1K window
    in[0].png = WithTitle(pt_Png(Picture(320, 240, 8, 3, 0, 3), 3000), "first");
    in[1].png = WithTitle(pt_Png(Picture(301, 177, 4, 0, 1, 4), 700), "second, interlaced");
    std::vector<std::pair<std::string, Bytes>> entries;
    for (int t = 0; t < 2; t++) {
        in[t].pngEntry = "01/p" + std::to_string(t) + ".png";
        in[t].sceneEntry = "01/s" + std::to_string(t) + ".3ds";
        for (int i = 0; i < 3; i++) in[t].tex[i] = tw::RoomTexture(i + 3 * t);
        entries.push_back({in[t].pngEntry, in[t].png});
        entries.push_back({in[t].sceneEntry, tw::RoomScene(t ? 9 : 6)});
    }
    fx_OpenArchive(dir / "a.dat", entries);

    Outputs alone[2] = {ReadAll(in[0]), ReadAll(in[1])};
    for (const Outputs &o : alone) {
        ASSERT_EQ(o.inflateResult, 0);
        ASSERT_EQ(o.pngResult, 0);
        ASSERT_NE(o.loaded, 0u);
        ASSERT_NE(o.scene, 0u);
        ASSERT_EQ(o.frames.size(), (size_t)FRAMES) << o.failure;
    }
    EXPECT_EQ(alone[0].pngTitle, "first");
    EXPECT_EQ(alone[1].pngTitle, "second, interlaced");
    EXPECT_NE(alone[0].frames, alone[1].frames);

    std::vector<Outputs> together[2];
    std::thread threads[2];
    for (int t = 0; t < 2; t++)
        threads[t] = std::thread([&, t] {
            for (int round = 0; round < ROUNDS; round++) together[t].push_back(ReadAll(in[t]));
        });
    for (std::thread &th : threads) th.join();
    for (int t = 0; t < 2; t++)
        for (int round = 0; round < ROUNDS; round++)
            EXPECT_TRUE(together[t][round] == alone[t]) << "thread " << t << " round " << round;
}

}  // namespace
