// Whole frames of the 3D renderer pinned by checksum at several scene times: a room seen from
// inside, stacks of coincident faces whose drawing order among equal depths decides every
// pixel, the same with faces of NaN depth among them (never drawn, they must not disturb the
// others), and the intro's city from the default content. The checksums were taken from the
// renderer that ordered faces by a binary depth tree; any change of drawing order, clipping,
// projection or texel arithmetic changes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/archive.h"
#include "intro3d/render.h"
#include "support/fixtures.h"
#include "support/room_scene.h"
#include "support/tds_writer.h"

using namespace tw;

namespace {

const std::string binaryDir = BRUM_BINARY_DIR;

// Stripes of transparent texels, a different third of them per seed, so that every pixel of
// three coincident faces shows whichever of them was drawn last where it is opaque.
std::vector<uint8_t> StripedTexture(int seed) {
    std::vector<uint8_t> t(256 * 256);
    for (int r = 0; r < 256; r++)
        for (int c = 0; c < 256; c++)
            t[r * 256 + c] =
                ((r >> 4) + (c >> 5) + seed) % 3 == 0 ? 0 : (uint8_t)(60 + 60 * seed + (r ^ c) % 50);
    return t;
}

// A 3 x 3 grid of quads in the file's x-z plane, every triangle given three times in a row,
// once per material in the order named; nan puts a NaN coordinate into every fourth vertex.
Bytes Stack(const std::string &name, const char *const order[3], float tilt, bool nan) {
    std::vector<V3> vs;
    std::vector<UV> uvs;
    for (int i = 0; i <= 3; i++)
        for (int j = 0; j <= 3; j++) {
            float x = -3.0f + 2.0f * i, z = -3.0f + 2.0f * j;
            float y = tilt * x;
            if (nan && (i * 4 + j) % 4 == 1) y = std::nanf("");
            vs.push_back(V3{x, y, z});
            uvs.push_back(UV{i * 0.7f, j * 0.9f});
        }
    std::vector<Tri> faces;
    std::vector<uint16_t> lists[3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            uint16_t v00 = (uint16_t)(i * 4 + j), v10 = (uint16_t)(v00 + 4), v01 = (uint16_t)(v00 + 1),
                     v11 = (uint16_t)(v10 + 1);
            for (Tri t : {Tri{v00, v10, v11}, Tri{v00, v11, v01}})
                for (auto &list : lists) {
                    list.push_back((uint16_t)faces.size());
                    faces.push_back(t);
                }
        }
    std::vector<Bytes> materials;
    for (int m = 0; m < 3; m++) materials.push_back(FaceMaterial(order[m], lists[m]));
    return Mesh(name, {Vertices(vs), Mappings(uvs), Faces(faces, materials), IdentityMatrix()});
}

// Stacks a and b coincide and turn together, so their faces tie across meshes as well as
// within; c crosses them at a slant. With nan, mesh n (between a and b in the insertion order)
// has faces whose depth is NaN.
Bytes StackScene(bool nan) {
    const char *const forward[3] = {"m0", "m1", "m2"}, *const backward[3] = {"m2", "m1", "m0"};
    std::vector<Bytes> meshes = {Stack("a", forward, 0, false)};
    if (nan) meshes.push_back(Stack("n", forward, 0.3f, true));
    meshes.push_back(Stack("b", backward, 0, false));
    meshes.push_back(Stack("c", backward, 0.4f, false));
    // Only position keys move them: rotation keys go through sinf and acosf, whose last bits
    // differ between C libraries, and the checksums are to hold wherever the tests run.
    std::vector<Bytes> nodes;
    uint16_t id = 1;
    for (const char *name : {"a", "n", "b", "c"}) {
        if (!nan && name[0] == 'n') continue;
        float away = name[0] == 'c' ? -1.0f : 1.0f;
        nodes.push_back(
            ObjectNode(id++, name, 0xFFFF,
                       {PosKey(0, 0, 0, 0), PosKey(40, away, 4 * away, 1), PosKey(100, -2, 1, -away)},
                       {RotKey(0, 0, 0, 0, 1)}));
    }
    return SimpleScene(meshes, nodes, 12.0f);
}

struct Expected {
    float time;
    uint64_t hash;
};

class R3dFramesTest : public ::testing::Test {
protected:
    TempDir dir;
    std::vector<uint8_t> tex[3];
    std::vector<uint8_t> frame = std::vector<uint8_t>(640 * 480, 0);
    R3dRenderer renderer = {};
    void TearDown() override { r3d_Free(&renderer); }
    void UseTextures(std::vector<uint8_t> (*make)(int)) {
        for (int i = 0; i < 3; i++) tex[i] = make(i);
    }
    int Load(const char *name) {
        return r3d_Load(&renderer, name, tex[0].data(), tex[1].data(), tex[2].data(), frame.data());
    }
    void ExpectFrames(const std::vector<Expected> &expected) {
        for (const Expected &e : expected) {
            std::fill(frame.begin(), frame.end(), 0);
            r3d_Render(&renderer, e.time);
            EXPECT_EQ(fx_Hash(frame.data(), frame.size()), e.hash)
                << "at keyframe " << e.time << ": 0x" << std::hex << fx_Hash(frame.data(), frame.size());
        }
    }
};

TEST_F(R3dFramesTest, BuiltScenesDrawTheirRecordedFrames) {
    struct Case {
        const char *why;
        Bytes file;
        std::vector<uint8_t> (*texture)(int);
        std::vector<Expected> frames;
    } cases[] = {
        {"room from inside",
         RoomScene(8),
         RoomTexture,
         {{0, 0x5424516ec66e87eeull},
          {10, 0x191bded0748cbf45ull},
          {37.5f, 0x465d3d955a6ca2b5ull},
          {62.25f, 0x45a7375f0bef07b3ull},
          {99, 0x5f469416a49b2ed4ull},
          {140, 0x2d8623733a4b907eull}}},
        {"coincident stacks",
         StackScene(false),
         StripedTexture,
         {{0, 0x5056ffa4fda1ee00ull},
          {12.5f, 0x6f96ab3708b53e36ull},
          {33, 0x977e5e3fe9011551ull},
          {50, 0xb39df85a7a896948ull},
          {71.75f, 0x60a589993720b6b7ull},
          {88, 0xf2e3bd7194b6713aull}}},
        {"coincident stacks with NaN depths",
         StackScene(true),
         StripedTexture,
         {{0, 0xb375f1627c5d1b5bull},
          {12.5f, 0x6f96ab3708b53e36ull},
          {33, 0x977e5e3fe9011551ull},
          {50, 0xb39df85a7a896948ull},
          {71.75f, 0x60a589993720b6b7ull},
          {88, 0x6cfc1981fcdbdc13ull}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        UseTextures(c.texture);
        fx_OpenArchive(dir / "a.dat", {{"01/s.3ds", c.file}});
        ASSERT_EQ(Load("01/s.3ds"), 1) << r3d_Failure(&renderer);
        ExpectFrames(c.frames);
    }
}

TEST_F(R3dFramesTest, IntroCityDrawsItsRecordedFrames) {
    const std::string archive = binaryDir + "/brumtolin.dat";
    FILE *probe = fopen(archive.c_str(), "rb");
    if (!probe) GTEST_SKIP() << "content not built (BRUM_CONTENT=OFF)";
    fclose(probe);
    ASSERT_EQ(dat_Init(archive.c_str()), 1);
    dat_SetDir("");
    // The frames belong to one version of the generated scene: another one is not a fault here.
    // The city turns through rotation keys, so they also hold only where sinf and acosf give
    // glibc's x86-64 answers (the browser's C library differs in last bits).
    const uint64_t sceneHash = 0x4ec951f02332eb6full;
    std::vector<uint8_t> scene((size_t)dat_Size("01/lepo1.3ds"));
    FILE *f = dat_Open("01/lepo1.3ds");
    ASSERT_NE(f, nullptr);
    size_t got = fread(scene.data(), 1, scene.size(), f);
    fclose(f);
    ASSERT_EQ(got, scene.size());
    if (fx_Hash(scene.data(), scene.size()) != sceneHash)
        GTEST_SKIP() << "the content holds another city: 0x" << std::hex << fx_Hash(scene.data(), scene.size());
    UseTextures(RoomTexture);
    ASSERT_EQ(Load("01/lepo1.3ds"), 1) << r3d_Failure(&renderer);
    ExpectFrames({{0, 0x89f6e3e269101aaull},
                  {12.5f, 0x7d8907f4ed680314ull},
                  {25, 0x2737641cedec1eddull},
                  {50, 0x3c7f4b1b71eaf728ull},
                  {75, 0x7080f321083c924cull},
                  {87.25f, 0x2b603151cea73a53ull},
                  {99, 0xefbcb64af3e65187ull}});
}

}  // namespace
