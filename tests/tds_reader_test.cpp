// The 3DS reader: each rule of the chunk walk and its handlers shown on a tiny file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/archive.h"
#include "intro3d/scene.h"
#include "intro3d/tds_reader.h"
#include "support/fixtures.h"
#include "support/tds_writer.h"

using namespace tw;

namespace {

// Holds one scene at a time. Each Read frees the scene before it, so pointers taken from scene,
// such as a track or a mesh, are valid only until the next Read. After a refused file scene is
// null, and both Read and TearDown then hand that null to scn_Free.
class TdsReaderTest : public ::testing::Test {
protected:
    TempDir dir;
    Scene3D *scene = nullptr;
    void TearDown() override { scn_Free(scene); }
    // Reads the bytes as the archive entry "01/s.3ds", placed after another entry so that
    // positions relative to the entry differ from positions in the archive file.
    Scene3D *Read(const tw::Bytes &bytes) {
        scn_Free(scene);
        // The entry behind the scene is filled with 0x4D, so a reader that ran over the end would
        // find bytes there that pass for the chunk id 0x4D4D.
        fx_OpenArchive(
            dir / "a.dat",
            {{"00/pad.bin", fx_Text("padding")}, {"01/s.3ds", bytes}, {"02/after.bin", tw::Bytes(64, 0x4D)}});
        scene = tds_Read("01/s.3ds");
        return scene;
    }
    // Three vertices and one face, the smallest mesh with something to count. The identity matrix
    // leaves the vertices where they are apart from the swap of axes.
    static tw::Bytes QuadMesh(const std::string &name) {
        return Mesh(name,
                    {Vertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}), Faces({{0, 1, 2}}), IdentityMatrix()});
    }
};

TEST_F(TdsReaderTest, CountsWhatTheWalkReaches) {
    // The first row's chunk is 22 bytes long: 6 of header, 10 of data and 6 for the 0x4100 chunk
    // inside. Its length must carry the walk past all of it, and the result is an empty scene, not
    // null. In the second row mesh "a" goes with its unknown parent and only "b" counts.
    struct Case {
        const char *why;
        tw::Bytes file;
        int meshes, cameras, materials;
    } cases[] = {
        {"every chunk unknown", Chunk(0x1234, Bytes(10, 1), {Chunk(0x4100, {})}), 0, 0, 0},
        {"unknown chunk skipped with the mesh inside it",
         Chunk(0x4D4D, {}, {Chunk(0x1234, {}, {QuadMesh("a")}), Chunk(0x3D3D, {}, {QuadMesh("b")})}), 1, 0,
         0},
        {"unknown chunk inside a known one",
         Chunk(0x4D4D, {}, {Chunk(0x3D3D, {}, {Chunk(0x7777, Bytes(3, 0)), QuadMesh("a")})}), 1, 0, 0},
        {"skipped kinds (BoxMap, Dummy name) are passed over",
         Chunk(0x4D4D, {}, {Chunk(0x4190, Bytes(9, 0xFF)), Chunk(0xB011, Bytes(5, 0xFF)), Material("x")}), 0,
         0, 1},
        {"a light creates nothing",
         Chunk(0x3D3D, {},
               {Chunk(0x4000, Name("l"), {Chunk(0x4600, Bytes(12, 0), {Chunk(0x4610, Bytes(20, 0))})})}),
         0, 0, 0},
        {"meshes, cameras and materials in file order", SimpleScene({QuadMesh("a"), QuadMesh("b")}, {}), 2, 1,
         3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // An ASSERT, since the lines after it read through scene.
        ASSERT_NE(Read(c.file), nullptr);
        EXPECT_EQ(scene->meshCount, c.meshes);
        EXPECT_EQ(scene->cameraCount, c.cameras);
        EXPECT_EQ(scene->materialCount, c.materials);
    }
}

TEST_F(TdsReaderTest, NamesKeepAtMost63Bytes) {
    // The rows take the edges: an empty name, which is just its zero byte, and 63 characters,
    // which make 64 bytes with the zero.
    struct Case {
        size_t length;
    } cases[] = {{0}, {1}, {62}, {63}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        std::string name(c.length, 'n');
        ASSERT_NE(Read(Chunk(0x3D3D, {}, {QuadMesh(name), Material(name)})), nullptr);
        EXPECT_EQ(std::string(scene->meshes[0].name), name);
        EXPECT_EQ(std::string(scene->materials[0].name), name);
        EXPECT_EQ(scene->meshes[0].faceCount, 1);  // the chunks after the name were found
    }
}

TEST_F(TdsReaderTest, KeyFramesKeepTheirLow16Bits) {
    // The file stores 32 bits, low half first. 70000 is 65536 + 4464, so 4464 is what remains.
    struct Case {
        uint32_t frame;
        float expect;
    } cases[] = {{0, 0}, {65535, 65535}, {65536 + 7, 7}, {70000, 4464}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame);
        Bytes node = ObjectNode(0, "a", 0xFFFF, {PosKey(c.frame, 1, 2, 3)}, {RotKey(0, 0, 0, 0, 1)});
        ASSERT_NE(Read(SimpleScene({QuadMesh("a")}, {node})), nullptr);
        ASSERT_EQ(scene->meshes[0].position.count, 1);
        EXPECT_EQ(scene->meshes[0].position.keys[0].frame, c.expect);
    }
}

TEST_F(TdsReaderTest, KeyCountUsesItsLow16BitsAndTheRestOfTheChunkIsSkipped) {
    std::vector<Key> keys;
    // Writes 4464 keys, while the track below announces 70000, whose low 16 bits are 4464. A
    // position key without extras takes 18 bytes, so 70000 of them would need 1260000 bytes and
    // run far past the chunk. The 100 bytes of padding after the keys can only be passed by using
    // the chunk's length.
    for (int i = 0; i < 70000 - 65536; i++) keys.push_back(PosKey(i, (float)i, 0, 0));
    Bytes node = Chunk(0xB002, {},
                       {Chunk(0xB030, U16(0)), NodeHeader("a", 0xFFFF), Track(0xB020, keys, 70000, 100),
                        Track(0xB021, {RotKey(0, 0, 0, 0, 1)})});
    ASSERT_NE(Read(SimpleScene({QuadMesh("a")}, {node})), nullptr);
    const KeyTrack &t = scene->meshes[0].position;
    ASSERT_EQ(t.count, 4464);
    EXPECT_EQ(t.keys[4463].value.x, 4463.0f);
    EXPECT_EQ(scene->meshes[0].rotation.count, 1);  // the chunk after it is still read
}

TEST_F(TdsReaderTest, SplineFlagsAnnounceDroppedFloats) {
    // Bits 0, 1 and 2 each announce one float between the flags and the value, so 5 (bits 0 and 2)
    // brings two and 7 brings three.
    struct Case {
        uint16_t flags;
        std::vector<float> extras;
    } cases[] = {
        {0, {}},
        {1, {9}},
        {2, {9}},
        {4, {9}},
        {5, {9, 8}},
        {7, {9, 8, 7}},
        {8, {}},       // bit 3 reads nothing
        {0xFFF8, {}},  // nor any higher bit
        {0xFFFF, {9, 8, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        // Both keys carry the extras. A float too many or too few taken from the first key shifts
        // the second, which is why the checks below look at keys[1].
        Key k0{0, c.flags, c.extras, {1, 2, 3}}, k1{10, c.flags, c.extras, {4, 5, 6}};
        Bytes node = ObjectNode(0, "a", 0xFFFF, {k0, k1}, {RotKey(0, 0, 0, 0, 1)});
        ASSERT_NE(Read(SimpleScene({QuadMesh("a")}, {node})), nullptr);
        const KeyTrack &t = scene->meshes[0].position;
        ASSERT_EQ(t.count, 2);
        EXPECT_EQ(t.keys[1].frame, 10.0f);
        // The file's (4, 5, 6) is stored as (4, 6, 5), because y and z change places.
        EXPECT_EQ(t.keys[1].value.x, 4.0f);
        EXPECT_EQ(t.keys[1].value.y, 6.0f);
        EXPECT_EQ(t.keys[1].value.z, 5.0f);
    }
}

TEST_F(TdsReaderTest, SwapsCoordinatesAndFaceOrder) {
    // The last coordinate is 10 for a reason: (7, 8, 9) would put all three points on one line,
    // and the face would have no normal.
    Bytes mesh =
        Mesh("a", {Vertices({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}), Mappings({{0.25f, 0.25f}, {1, 0}, {0, 1}}),
                   Faces({{0, 1, 2}}), IdentityMatrix()});
    ASSERT_NE(Read(Chunk(0x3D3D, {}, {mesh})), nullptr);
    const SceneMesh &m = scene->meshes[0];
    ASSERT_EQ(m.vertexCount, 3);
    EXPECT_EQ(m.vertices[0].x, 1.0f);
    EXPECT_EQ(m.vertices[0].y, 3.0f);
    EXPECT_EQ(m.vertices[0].z, 2.0f);
    EXPECT_EQ(m.vertices[0].u, 0.25f);
    // v is stored as 1 - v, so 0.25 becomes 0.75 and the third vertex's 1 becomes 0.
    EXPECT_EQ(m.vertices[0].v, 0.75f);
    EXPECT_EQ(m.vertices[2].v, 0.0f);
    ASSERT_EQ(m.faceCount, 1);
    // Swapping two axes mirrors the space, which would turn the face around; exchanging the last
    // two corners turns it back.
    EXPECT_EQ(m.faces[0].vertex[0], 0);
    EXPECT_EQ(m.faces[0].vertex[1], 2);
    EXPECT_EQ(m.faces[0].vertex[2], 1);
    // Normal e2 x e1 of the stored order, unit length, and the plane through the face.
    float len =
        std::sqrt(m.faces[0].normal[0] * m.faces[0].normal[0] + m.faces[0].normal[1] * m.faces[0].normal[1] +
                  m.faces[0].normal[2] * m.faces[0].normal[2]);
    EXPECT_NEAR(len, 1.0f, 1e-6);
    // In stored coordinates z - x is 1 at each corner (2 - 1, 5 - 4, 8 - 7). The normal therefore
    // has x and z parts of size 0.7071 with opposite signs, and the offset has to cancel the
    // 0.7071 left over.
    for (int i = 0; i < 3; i++) {
        const MeshVertex &p = m.vertices[i];
        EXPECT_NEAR(m.faces[0].normal[0] * p.x + m.faces[0].normal[1] * p.y + m.faces[0].normal[2] * p.z +
                        m.faces[0].offset,
                    0.0f, 1e-5);
    }
}

TEST_F(TdsReaderTest, MatrixRowsAreSwappedAndVerticesMovedIntoLocalSpace) {
    // Axes X = (2, 0, 0), Y = (0, 3, 0), Z = (0, 0, 4), origin (1, 2, 3), all in the file.
    const float axes[12] = {2, 0, 0, 0, 3, 0, 0, 0, 4, 1, 2, 3};
    // Taking the origin from (5, 8, 15) leaves (4, 6, 12), and dividing by the axis lengths 2, 3
    // and 4 gives (2, 2, 3). The three lengths differ so that a mixed-up row shows in the result.
    Bytes mesh = Mesh("a", {Vertices({{5, 8, 15}}), Faces({}), Matrix(axes)});
    ASSERT_NE(Read(Chunk(0x3D3D, {}, {mesh})), nullptr);
    const MeshVertex &v = scene->meshes[0].vertices[0];
    // File-local (2, 2, 3), stored as (x, z, y).
    EXPECT_FLOAT_EQ(v.x, 2.0f);
    EXPECT_FLOAT_EQ(v.y, 3.0f);
    EXPECT_FLOAT_EQ(v.z, 2.0f);
}

TEST_F(TdsReaderTest, FaceMaterialsAreLookedUpByName) {
    Bytes mesh = Mesh("a", {Vertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}),
                            Faces({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}},
                                  {FaceMaterial("m2", {0}), FaceMaterial("none", {1}),
                                   FaceMaterial("m0", {2, 4}), FaceMaterial("dup", {4})}),
                            IdentityMatrix()});
    // Materials are numbered in file order: m0 is 0, the first "dup" 1, m2 2 and the second "dup"
    // 3. A lookup that kept the last match would give face 4 the number 3.
    Bytes file = Chunk(0x3D3D, {}, {Material("m0"), Material("dup"), Material("m2"), Material("dup"), mesh});
    ASSERT_NE(Read(file), nullptr);
    const MeshFace *f = scene->meshes[0].faces;
    EXPECT_EQ(f[0].material, 2);
    // A name that matches no material does not fail the read; the faces it lists get the marker.
    EXPECT_EQ(f[1].material, SCN_NO_MATERIAL);
    EXPECT_EQ(f[2].material, 0);
    EXPECT_EQ(f[3].material, 0);  // listed by no chunk: left as allocated
    EXPECT_EQ(f[4].material, 1);  // the later chunk wins; the first "dup" matches
}

TEST_F(TdsReaderTest, CameraAndTargetNodesFillTheCameraTracks) {
    // All these nodes carry number 0, so only the name can tie them to a camera. "other" comes
    // first to catch a match by position, and "nobody" must neither fail the read nor touch the
    // tracks of "cam".
    Bytes file = Main({Material("m"), Camera("other"), Camera("cam")},
                      {CameraNode(0xB003, "cam", {PosKey(0, 1, 2, 3), PosKey(5, 4, 5, 6)}),
                       CameraNode(0xB004, "cam", {PosKey(0, 7, 8, 9)}),
                       CameraNode(0xB003, "nobody", {PosKey(0, 9, 9, 9)})});
    ASSERT_NE(Read(file), nullptr);
    ASSERT_EQ(scene->cameraCount, 2);
    EXPECT_EQ(std::string(scene->cameras[1].name), "cam");
    EXPECT_EQ(scene->cameras[0].position.count, 0);
    const KeyTrack &pos = scene->cameras[1].position, &tgt = scene->cameras[1].target;
    ASSERT_EQ(pos.count, 2);
    // Track writes ten zero bytes before the key count, yet both loop fields are expected to be 1.
    EXPECT_EQ(pos.loop[0], 1);
    EXPECT_EQ(pos.loop[1], 1);
    EXPECT_EQ(pos.keys[1].frame, 5.0f);
    EXPECT_EQ(pos.keys[0].value.x, 1.0f);
    EXPECT_EQ(pos.keys[0].value.y, 3.0f);
    EXPECT_EQ(pos.keys[0].value.z, 2.0f);
    ASSERT_EQ(tgt.count, 1);
    EXPECT_EQ(tgt.keys[0].value.y, 9.0f);
}

TEST_F(TdsReaderTest, RotationKeysNegateTheAngleAndSwapTheAxis) {
    const float theta = 0.8f;
    // The axis (0.6, 0, 0.8) already has length 1, so its parts can be compared directly after the
    // swap to (0.6, 0.8, 0). The angle changes sign because the mirrored space turns the other
    // way.
    Bytes node = ObjectNode(0, "a", 0xFFFF, {PosKey(0, 0, 0, 0)},
                            {RotKey(0, 0, 0, 0, 1), RotKey(10, theta, 0.6f, 0.0f, 0.8f)});
    ASSERT_NE(Read(SimpleScene({QuadMesh("a")}, {node})), nullptr);
    const KeyTrack &r = scene->meshes[0].rotation;
    ASSERT_EQ(r.count, 2);
    const KeyFrame &k = r.keys[1];  // two keys: neither accumulated nor cleared
    // A quaternion takes half the angle: s is sin(-0.4), about -0.389, so x is about -0.234, y
    // about -0.312 and w about 0.921.
    float s = std::sin(-theta / 2);
    EXPECT_FLOAT_EQ(k.spinAngle, -theta);
    EXPECT_FLOAT_EQ(k.spinAxis[0], 0.6f);
    EXPECT_FLOAT_EQ(k.spinAxis[1], 0.8f);
    EXPECT_FLOAT_EQ(k.spinAxis[2], 0.0f);
    EXPECT_FLOAT_EQ(k.value.w, std::cos(-theta / 2));
    EXPECT_FLOAT_EQ(k.value.x, s * 0.6f);
    EXPECT_FLOAT_EQ(k.value.y, s * 0.8f);
    EXPECT_FLOAT_EQ(k.value.z, 0.0f);
}

TEST_F(TdsReaderTest, NodesBuildTheObjectTree) {
    // Parents are given as node numbers. These start at 10 so that they cannot be mistaken for the
    // mesh indices 0 to 5.
    auto node = [](uint16_t id, const char *name, uint16_t parent) {
        return ObjectNode(id, name, parent, {PosKey(0, 0, 0, 0)}, {RotKey(0, 0, 0, 0, 1)});
    };
    // Tree: a (top) with children b, d; b with child c; e a second top-level node; f matches no
    // node name ("ghost" names no mesh) and stays out of the tree.
    Bytes file = SimpleScene(
        {QuadMesh("a"), QuadMesh("b"), QuadMesh("c"), QuadMesh("d"), QuadMesh("e"), QuadMesh("f")},
        {node(10, "a", 0xFFFF), node(11, "b", 10), node(12, "c", 11), node(13, "d", 10),
         node(14, "e", 0xFFFF), node(15, "ghost", 10)});
    ASSERT_NE(Read(file), nullptr);
    SceneMesh *m = scene->meshes;
    const HierarchyNode *top = scene->hierarchy;
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->mesh, &m[0]);
    // Siblings keep the order of the file: e follows a at the top, and d follows b under a.
    ASSERT_NE(top->nextSibling, nullptr);
    EXPECT_EQ(top->nextSibling->mesh, &m[4]);
    EXPECT_EQ(top->nextSibling->nextSibling, nullptr);
    ASSERT_NE(top->firstChild, nullptr);
    EXPECT_EQ(top->firstChild->mesh, &m[1]);
    ASSERT_NE(top->firstChild->firstChild, nullptr);
    EXPECT_EQ(top->firstChild->firstChild->mesh, &m[2]);
    ASSERT_NE(top->firstChild->nextSibling, nullptr);
    EXPECT_EQ(top->firstChild->nextSibling->mesh, &m[3]);
    EXPECT_EQ(m[1].nodeId, 11);
    // Placing a node overwrites its parent id, for top-level nodes too, while the node number
    // stays.
    for (int i = 0; i < 5; i++) EXPECT_EQ(m[i].parentId, SCN_PARENT_PLACED) << i;
    EXPECT_EQ(m[5].parentId, 0);  // no node: node id and parent id 0
    EXPECT_EQ(m[5].nodeId, 0);
    // The range comes from the Frames(0, 100) chunk that SimpleScene adds.
    EXPECT_EQ(scene->startFrame, 0);
    EXPECT_EQ(scene->endFrame, 100);
}

TEST_F(TdsReaderTest, MalformedFilesGiveNothing) {
    Bytes verts = Vertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    // Announces 100 bytes where the entry has only these 6.
    Bytes header = Cat({U16(0x4D4D), U32(100)});
    // A length below the 6 bytes of the header is impossible, and a walk that advanced by 0 would
    // stay on this chunk for good.
    Bytes zeroLength = Cat({U16(0x3D3D), U32(0)});
    Bytes deep = Chunk(0x4D4D, {});
    // Each wrapper has a correct length, so the depth alone is what gets this file refused.
    for (int i = 0; i < TDS_MAX_DEPTH + 1; i++) deep = Chunk(0x4D4D, {}, {deep});
    // Announces two keys but holds one. In the full scene other chunks follow, so the read has to
    // stop at the end of the track, not at the end of the entry.
    Bytes shortKeys = Track(0xB020, {PosKey(0, 1, 2, 3)}, 2);
    // One broken rule per row, often by the smallest step: vertex index 3 with three vertices,
    // face 1 in a list of one, 31 bytes of camera data where Camera writes 32. The whole scene is
    // refused, with no partial result.
    struct Case {
        const char *why;
        tw::Bytes file;
    } cases[] = {
        {"chunk runs past the entry", header},
        {"chunk runs past its parent", Chunk(0x4D4D, {}, {Cat({U16(0x3D3D), U32(40)})})},
        {"zero length", Chunk(0x4D4D, {}, {zeroLength})},
        {"header cut short", Cat({U16(0x4D4D), U16(6)})},
        {"header cut short inside a parent", Chunk(0x4D4D, {}, {Bytes(3, 0)})},
        {"face index beyond the vertices", Chunk(0x3D3D, {}, {Mesh("a", {verts, Faces({{0, 1, 3}})})})},
        {"face list before the vertex list", Chunk(0x3D3D, {}, {Mesh("a", {Faces({{0, 1, 2}}), verts})})},
        {"mappings longer than the vertex list",
         Chunk(0x3D3D, {}, {Mesh("a", {verts, Mappings({{0, 0}, {0, 0}, {0, 0}, {0, 0}})})})},
        {"face material index beyond the faces",
         Chunk(0x3D3D, {}, {Mesh("a", {verts, Faces({{0, 1, 2}}, {FaceMaterial("m", {1})})})})},
        {"vertex list outside any mesh", Chunk(0x3D3D, {}, {verts})},
        {"key count beyond the chunk",
         SimpleScene({QuadMesh("a")}, {Chunk(0xB002, {}, {NodeHeader("a", 0xFFFF), shortKeys})})},
        {"vertex count beyond the chunk",
         Chunk(0x3D3D, {},
               {Chunk(0x4000, Name("a"),
                      {Chunk(0x4100, {}, {Chunk(0x4110, Cat({U16(2), Floats({1, 2, 3})}))})})})},
        {"name without its zero", Chunk(0x3D3D, {}, {Chunk(0x4000, fx_Text("abc"))})},
        {"camera data cut short",
         Chunk(0x3D3D, {}, {Chunk(0x4000, Name("c"), {Chunk(0x4700, Bytes(31, 0))})})},
        {"nesting too deep", deep},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Read(c.file), nullptr);
    }
    // An archive that opens but lacks the name asked for also gives null. The call bypasses Read,
    // so scene is left alone.
    fx_OpenArchive(dir / "b.dat", {{"01/s.3ds", QuadMesh("a")}});
    EXPECT_EQ(tds_Read("01/missing.3ds"), nullptr);
}

}  // namespace
