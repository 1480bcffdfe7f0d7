// The intro's pipeline: loading and its failures, culling, shade byte, material textures,
// painter's order, the untouched border, a camera looking straight down, and the object tree.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "intro3d/render.h"
#include "support/fixtures.h"
#include "support/tds_writer.h"

using namespace tw;

namespace {

// A quad facing the default camera (which looks along +z from z = -10 after the swap), given
// in stored coordinates: centre (cx, cy, cz), half-size h, turned by angle about the y axis.
Bytes Quad(const std::string &name, float cx, float cy, float cz, float h,
           std::vector<Bytes> faceMaterials = {}, float angle = 0, bool back = false) {
    float c = std::cos(angle), s = std::sin(angle);
    std::vector<V3> vs;
    const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (const auto &k : corners) {
        float x = cx + k[0] * c, y = cy + k[1], z = cz + k[0] * s;
        vs.push_back(V3{x, z, y});  // file order (x, z, y) of the stored point
    }
    std::vector<Tri> faces =
        back ? std::vector<Tri>{{0, 2, 1}, {0, 3, 2}} : std::vector<Tri>{{0, 1, 2}, {0, 2, 3}};
    return Mesh(name, {Vertices(vs), Mappings({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}}),
                       Faces(faces, faceMaterials), IdentityMatrix()});
}

// Top-level nodes at the origin for the named meshes: a mesh reaches the drawing only through
// the object tree.
std::vector<Bytes> Nodes(std::initializer_list<const char *> names) {
    std::vector<Bytes> out;
    uint16_t id = 100;
    for (const char *n : names)
        out.push_back(ObjectNode(id++, n, 0xFFFF, {PosKey(0, 0, 0, 0)}, {RotKey(0, 0, 0, 0, 1)}));
    return out;
}

class R3dRenderTest : public ::testing::Test {
protected:
    TempDir dir;
    std::vector<uint8_t> tex[3];
    std::vector<uint8_t> frame;
    R3dRenderer renderers[2] = {};
    void SetUp() override {
        const uint8_t values[3] = {100, 150, 250};
        for (int i = 0; i < 3; i++) tex[i].assign(256 * 256, values[i]);
        frame.assign(640 * 480 + 64, 0);
    }
    void TearDown() override {
        for (R3dRenderer &r : renderers) r3d_Free(&r);
    }
    int Load(const Bytes &file, int into = 0) {
        fx_OpenArchive(dir / "a.dat", {{"01/s.3ds", file}});
        return r3d_Load(&renderers[into], "01/s.3ds", tex[0].data(), tex[1].data(), tex[2].data(), frame.data());
    }
    void Render(float time = 0, int from = 0) {
        std::fill(frame.begin(), frame.end(), 0);
        r3d_Render(&renderers[from], time);
    }
    uint8_t At(int x, int y) const { return frame[y * 640 + x]; }
    int Written() const {
        int n = 0;
        for (int i = 0; i < 640 * 480; i++) n += frame[i] != 0;
        return n;
    }
};

TEST_F(R3dRenderTest, LoadFailsClearlyForScenesItCannotDraw) {
    struct Case {
        const char *why;
        Bytes file;
        int result;
        const char *failure;
    } cases[] = {
        {"unreadable", Cat({U16(0x4D4D), U32(1000)}), 0, "the scene cannot be read"},
        {"no camera", Main({Material("a"), Material("b"), Material("c"), Quad("q", 0, 0, 0, 1)}, {}), 0,
         "the scene has no camera"},
        {"two materials", Main({Material("a"), Material("b"), Camera("cam")}, {}), 0,
         "the scene has fewer than three materials"},
        {"usable", SimpleScene({Quad("q", 0, 0, 0, 1)}, Nodes({"q"})), 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Load(c.file), c.result);
        EXPECT_STREQ(r3d_Failure(&renderers[0]), c.failure);
    }
    fx_OpenArchive(dir / "b.dat", {{"01/other.3ds", Bytes(6, 0)}});
    EXPECT_EQ(r3d_Load(&renderers[0], "01/s.3ds", tex[0].data(), tex[1].data(), tex[2].data(), frame.data()), 0);
}

TEST_F(R3dRenderTest, ShadeByteFollowsTheAngleToTheView) {
    const float kPi = 3.14159265f;
    struct Case {
        const char *why;
        float angle;
        bool back;
        int expect;  // at the centre; texture 2 holds 250
    } cases[] = {
        {"facing: shade 1, byte 0", 0, false, 250},
        {"60 degrees: shade 0.5, byte 192", kPi / 3, false, 250 - 192},
        {"turned away: culled", 0, true, 0},
        {"edge-on: not drawn", kPi / 2, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(Load(SimpleScene({Quad("q", 0, 0, 0, 2, {FaceMaterial("m2", {0, 1})}, c.angle, c.back)},
                                   Nodes({"q"}))),
                  1);
        Render();
        EXPECT_EQ(At(320, 240), c.expect);
        EXPECT_EQ(At(322, 250), c.expect);
        if (c.expect == 0) {
            EXPECT_EQ(Written(), 0);
        }
    }
}

TEST_F(R3dRenderTest, MaterialsChooseTheTexture) {
    // Four quads in a row: material m1, m2, none, and a fourth material without a texture.
    Bytes file = SimpleScene({Quad("a", -3, 0, 0, 0.5f, {FaceMaterial("m1", {0, 1})}),
                              Quad("b", -1, 0, 0, 0.5f, {FaceMaterial("m2", {0, 1})}),
                              Quad("c", 1, 0, 0, 0.5f, {FaceMaterial("missing", {0, 1})}),
                              Quad("d", 3, 0, 0, 0.5f, {FaceMaterial("m3", {0, 1})}), Material("m3")},
                             Nodes({"a", "b", "c", "d"}));
    ASSERT_EQ(Load(file), 1);
    Render();
    struct Case {
        int x;
        int expect;
    } cases[] = {{320 - 173, 150}, {320 - 58, 250}, {320 + 58, 100}, {320 + 173, 100}};
    for (const Case &c : cases) EXPECT_EQ(At(c.x, 240), c.expect) << c.x;
}

TEST_F(R3dRenderTest, PaintersOrder) {
    struct Case {
        const char *why;
        float z0, z1;  // depths of the first (texture 1) and second (texture 2) quad
        int expect;
    } cases[] = {
        {"equal depth: the later face wins", 0, 0, 250},
        {"the first nearer: drawn last", -1, 0, 150},
        {"the second nearer", 0, -1, 250},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Bytes file = SimpleScene({Quad("a", 0, 0, c.z0, 1, {FaceMaterial("m1", {0, 1})}),
                                  Quad("b", 0, 0, c.z1, 1, {FaceMaterial("m2", {0, 1})})},
                                 Nodes({"a", "b"}));
        ASSERT_EQ(Load(file), 1);
        Render();
        EXPECT_EQ(At(320, 240), c.expect);
        EXPECT_EQ(At(300, 230), c.expect);
    }
}

TEST_F(R3dRenderTest, BorderIsNeverWrittenAndTheInsideIsCovered) {
    ASSERT_EQ(Load(SimpleScene({Quad("q", 0, 0, 5, 100)}, Nodes({"q"}))), 1);
    Render();
    for (int x = 0; x < 640; x++) EXPECT_TRUE(At(x, 0) == 0 && At(x, 479) == 0) << x;
    for (int y = 0; y < 480; y++) EXPECT_TRUE(At(0, y) == 0 && At(639, y) == 0) << y;
    EXPECT_EQ(Written(), 638 * 478);
}

TEST_F(R3dRenderTest, CameraStraightDownUsesAFixedUpVector) {
    // Camera above the origin (file z = 10) looking down on a floor in the file's x-y plane.
    std::vector<Bytes> editor = {Material("m0"), Material("m1"), Material("m2"), Camera("cam"),
                                 Mesh("floor", {Vertices({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}),
                                                Mappings({{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
                                                Faces({{0, 1, 2}, {0, 2, 3}}), IdentityMatrix()})};
    std::vector<Bytes> nodes = Nodes({"floor"});
    Bytes up = Main(editor, {nodes[0], CameraNode(0xB003, "cam", {PosKey(0, 0, 0, 10)}),
                             CameraNode(0xB004, "cam", {PosKey(0, 0, 0, 0)})});
    ASSERT_EQ(Load(up), 1);
    Render();
    EXPECT_EQ(At(320, 240), 100);
    // Half-size 1 at distance 10: 57.6 pixels each way.
    EXPECT_EQ(At(320 + 55, 240 + 55), 100);
    EXPECT_EQ(At(320 + 60, 240), 0);
    EXPECT_EQ(At(320, 240 + 60), 0);
    // On its target: no direction at all, still no division by zero.
    Bytes on = Main(editor, {nodes[0], CameraNode(0xB003, "cam", {PosKey(0, 0, -10, 0)}),
                             CameraNode(0xB004, "cam", {PosKey(0, 0, -10, 0)})});
    ASSERT_EQ(Load(on), 1);
    Render();
}

TEST_F(R3dRenderTest, ChildrenMoveWithTheirParent) {
    // Parent at x = -4 (file), child 6 further along in the parent's frame: at x = 2 in the world.
    auto node = [](uint16_t id, const char *name, uint16_t parent, float x) {
        return ObjectNode(id, name, parent, {PosKey(0, x, 0, 0)}, {RotKey(0, 0, 0, 0, 1)});
    };
    Bytes file = SimpleScene({Quad("parent", 0, 0, 0, 0.5f, {FaceMaterial("m1", {0, 1})}),
                              Quad("child", 0, 0, 0, 0.5f, {FaceMaterial("m2", {0, 1})}),
                              Quad("loose", 0, 0, 0, 0.5f, {FaceMaterial("m2", {0, 1})})},
                             {node(1, "parent", 0xFFFF, -4), node(2, "child", 1, 6), node(3, "loose", 7, 0)});
    ASSERT_EQ(Load(file), 1);
    Render();
    EXPECT_EQ(At(320 - 230, 240), 150);
    EXPECT_EQ(At(320 + 115, 240), 250);
    EXPECT_EQ(At(320, 240), 0);  // "loose" names a parent that does not exist: not drawn
}

Bytes OneQuad() { return SimpleScene({Quad("a", 0, 0, 0, 1)}, Nodes({"a"})); }
Bytes FourQuads() {
    return SimpleScene({Quad("a", -3, 0, 0, 0.5f), Quad("b", -1, 0, 0, 0.5f), Quad("c", 1, 0, 0, 0.5f),
                        Quad("d", 3, 0, 0, 0.5f)},
                       Nodes({"a", "b", "c", "d"}));
}
const int fourQuadsAt[4] = {320 - 173, 320 - 58, 320 + 58, 320 + 173};

TEST_F(R3dRenderTest, DrawBufferGrowsToTheLargestScene) {
    ASSERT_EQ(Load(OneQuad()), 1);
    Render();
    EXPECT_EQ(At(320, 240), 100);
    ASSERT_EQ(Load(FourQuads()), 1);  // twice the faces in the same renderer
    Render();
    for (int x : fourQuadsAt) EXPECT_EQ(At(x, 240), 100) << x;
    EXPECT_EQ(At(320, 240), 0);  // the first scene is gone
}

TEST_F(R3dRenderTest, RenderersShareNothing) {
    ASSERT_EQ(Load(OneQuad(), 0), 1);
    ASSERT_EQ(Load(FourQuads(), 1), 1);
    Render(0, 1);
    for (int x : fourQuadsAt) EXPECT_EQ(At(x, 240), 100) << x;
    Render(0, 0);
    EXPECT_EQ(At(320, 240), 100);
    EXPECT_EQ(At(fourQuadsAt[0], 240), 0);
    r3d_Free(&renderers[1]);
    Render(0, 0);  // the first scene still draws after the other renderer is released
    EXPECT_EQ(At(320, 240), 100);
    Render(0, 1);  // a released renderer draws nothing
    EXPECT_EQ(Written(), 0);
}

}  // namespace
