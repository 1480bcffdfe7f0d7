// The 3DS reader: one constant table of chunk kinds drives a recursive walk over the entry;
// the first pass counts meshes, cameras and materials, the second fills them. The walk's state
// is a Reader of each tds_Read's own, handed to every handler.
#include "intro3d/tds_reader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/archive.h"

namespace {

// Turns a 3DS entry of the archive into a prepared Scene3D. tds_Read sends one Reader through the
// entry twice, allocating the arrays between the passes, and hands the filled scene to
// scn_Prepare. For each chunk, Walk reads the header, looks up the id, calls the handler, descends
// if the kind has sub-chunks and moves on to the chunk's end. Handlers pass names, numbers and the
// current mesh to later handlers through the Reader, so the order of chunks in the stream matters.
// A failure in a handler ends the whole read.
enum NodeKind {
    NODE_OBJECT = 0,
    NODE_CAMERA_TARGET = 2,
    NODE_CAMERA = 3,
    NODE_OBJECT_NAMED = 4,  // an object node whose header has been read
};

// Sizes are in bytes as the records lie in the stream; a chunk header is a 16-bit id followed by a
// 32-bit length.
enum {
    TDS_HEADER_SIZE = 6,
    TDS_KEY_HEADER_SIZE = 6,
    TDS_TRACK_HEADER_SIZE = 14,
    TDS_KEY_COUNT_MASK = 0xFFFF,
    TDS_SPLINE_FLAGS_READ = 3,  // tension, continuity and bias: flag bits 0, 1 and 2
};

// The mesh, camera and material pointers aim into the scene's arrays, which keep their size during
// the filling pass, so they stay valid until Pass clears them.
struct Reader {
    Scene3D *scene;
    int filling;
    SceneMesh *mesh;
    SceneCamera *camera;
    SceneMaterial *material;
    // Next free element of each array while filling; the handlers check them against the counts of
    // the first pass.
    int nextMesh, nextCamera, nextMaterial;
    char objectName[SCN_NAME_SIZE];
    char nodeName[SCN_NAME_SIZE];
    uint16_t objectNumber;
    int nodeKind;  // starts as NODE_OBJECT per read and is left as the last node made it
    // -1 when the node's name matched nothing; its keys are then read and dropped.
    int nodeIndex;
    uint16_t faceCount;  // of the most recent "Face list"
    uint32_t pos;  // position in the stream, which starts at the entry's first byte
    int depth;
};

uint16_t Le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

// Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 would
// overflow an int.
uint32_t Le32(const uint8_t *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

float LeFloat(const uint8_t *p) {
    uint32_t bits = Le32(p);
    float f;
    // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
    memcpy(&f, &bits, sizeof f);
    return f;
}

// Reads n bytes that must lie before the chunk end.
bool Read(Reader *rd, FILE *f, void *out, uint32_t n, uint32_t end) {
    // Testing pos against end first keeps the subtraction from wrapping, and no sum pos + n is
    // formed that could overflow. With pos 90 and end 100, a read of 12 bytes fails because only
    // 10 are left.
    if (rd->pos > end || end - rd->pos < n) return false;
    if (fread(out, 1, n, f) != n) return false;
    rd->pos += n;
    return true;
}

// Reads the bytes away instead of seeking, so that running past the chunk or the end of the stream
// is noticed here. Skipping 1300 bytes takes steps of 512, 512 and 276.
bool Skip(Reader *rd, FILE *f, uint32_t n, uint32_t end) {
    uint8_t scratch[512];
    while (n > 0) {
        uint32_t step = n < sizeof scratch ? n : (uint32_t)sizeof scratch;
        if (!Read(rd, f, scratch, step, end)) return false;
        n -= step;
    }
    return true;
}

bool ReadU16(Reader *rd, FILE *f, uint16_t *out, uint32_t end) {
    uint8_t b[2];
    if (!Read(rd, f, b, 2, end)) return false;
    *out = Le16(b);
    return true;
}

bool ReadFloats(Reader *rd, FILE *f, float *out, int count, uint32_t end) {
    // Room for 16 floats, which count must not exceed; the largest request is the 12 of
    // MeshMatrix.
    uint8_t b[64];
    if (!Read(rd, f, b, (uint32_t)count * 4, end)) return false;
    for (int i = 0; i < count; i++) out[i] = LeFloat(b + 4 * i);
    return true;
}

// True when count records of size bytes fit before the chunk end.
bool Fits(Reader *rd, uint32_t count, uint32_t size, uint32_t end) {
    // Lets the handlers refuse a count the chunk cannot hold before they allocate for it. The
    // product is formed in 64 bits so that it cannot wrap.
    return rd->pos <= end && (uint64_t)count * size <= end - rd->pos;
}

// A zero-terminated name, cut to 63 bytes (the byte after the 63rd is consumed and dropped).
bool ReadName(Reader *rd, FILE *f, char *out, uint32_t end) {
    int stored = 0;
    for (;;) {
        // For a name of exactly 63 characters the dropped byte is its terminating zero, so the
        // next field is read from the right place.
        if (stored == SCN_NAME_SIZE - 1) {
            uint8_t dropped;
            if (rd->pos < end) Read(rd, f, &dropped, 1, end);
            break;
        }
        uint8_t c;
        if (!Read(rd, f, &c, 1, end)) return false;
        if (c == 0) break;
        out[stored++] = (char)c;
    }
    out[stored] = 0;
    return true;
}

// Declared ahead because the node handlers call Walk, while Walk reaches them through the table.
int Walk(Reader *rd, FILE *f, uint32_t end);

int Result(bool ok) { return ok ? TDS_OK : TDS_FAILED; }

// Consumes nothing, so Walk descends into the chunk or seeks past it, just as it does for a kind
// without a handler.
int Nothing(Reader *, FILE *, uint32_t) { return TDS_OK; }
int Skip2(Reader *rd, FILE *f, uint32_t end) { return Result(Skip(rd, f, 2, end)); }
int Skip3(Reader *rd, FILE *f, uint32_t end) { return Result(Skip(rd, f, 3, end)); }
int Skip4(Reader *rd, FILE *f, uint32_t end) { return Result(Skip(rd, f, 4, end)); }
// Also serves "Light", whose 12 bytes must be consumed before Walk descends, since the sub-chunks
// start right after them.
int Skip12(Reader *rd, FILE *f, uint32_t end) { return Result(Skip(rd, f, 12, end)); }
int Skip20(Reader *rd, FILE *f, uint32_t end) { return Result(Skip(rd, f, 20, end)); }

int VertexFlags(Reader *rd, FILE *f, uint32_t end) {
    uint16_t n;
    if (!ReadU16(rd, f, &n, end)) return TDS_FAILED;
    return Result(Skip(rd, f, 2u * n, end));
}

int MapFilename(Reader *rd, FILE *f, uint32_t end) {
    char dropped[SCN_NAME_SIZE];
    return Result(ReadName(rd, f, dropped, end));
}

// The name waits in the Reader until a "Tri-Mesh" or "Camera" chunk inside the block copies it.
int ObjectBlock(Reader *rd, FILE *f, uint32_t end) { return Result(ReadName(rd, f, rd->objectName, end)); }

int TriMesh(Reader *rd, FILE *, uint32_t) {
    Scene3D *s = rd->scene;
    if (!rd->filling) {
        s->meshCount++;
        return TDS_OK;
    }
    // The count comes from an earlier opening of the entry, so it is checked again before an
    // element is taken.
    if (rd->nextMesh >= s->meshCount) return TDS_FAILED;
    rd->mesh = &s->meshes[rd->nextMesh++];
    memcpy(rd->mesh->name, rd->objectName, SCN_NAME_SIZE);
    // A mesh without a "Matrix" chunk keeps its vertices where they are.
    mat_Identity(&rd->mesh->base);
    return TDS_OK;
}

int VertexList(Reader *rd, FILE *f, uint32_t end) {
    uint16_t n;
    if (!ReadU16(rd, f, &n, end) || !Fits(rd, n, 12, end)) return TDS_FAILED;
    if (!rd->filling) return Result(Skip(rd, f, 12u * n, end));
    SceneMesh *m = rd->mesh;
    // Faces already refer to the vertices a new list would replace.
    if (!m || m->faceCount > 0) return TDS_FAILED;
    // A repeated list is accepted as long as the mesh has no faces, and takes the place of the
    // earlier one.
    free(m->vertices);
    m->vertexCount = 0;
    m->vertices = (MeshVertex *)calloc(n ? n : 1, sizeof(MeshVertex));
    if (!m->vertices) return TDS_FAILED;
    // Set only once the array exists, so the count never promises vertices that were not
    // allocated.
    m->vertexCount = n;
    for (int i = 0; i < n; i++) {
        float p[3];
        if (!ReadFloats(rd, f, p, 3, end)) return TDS_FAILED;
        // The second and third coordinates change places, as they do in the mesh matrix, the
        // position keys and the rotation axes: (1, 2, 3) is kept as (1, 3, 2). Such a swap mirrors
        // space, which is why FaceList reverses the corner order and ReadTrack negates the angles.
        m->vertices[i].x = p[0];
        m->vertices[i].y = p[2];
        m->vertices[i].z = p[1];
    }
    return TDS_OK;
}

int FaceList(Reader *rd, FILE *f, uint32_t end) {
    uint16_t n;
    if (!ReadU16(rd, f, &n, end) || !Fits(rd, n, 8, end)) return TDS_FAILED;
    // Stored in both passes, because a "Smoothings" chunk needs it in either to know how much to
    // skip.
    rd->faceCount = n;
    if (!rd->filling) return Result(Skip(rd, f, 8u * n, end));
    SceneMesh *m = rd->mesh;
    if (!m) return TDS_FAILED;
    free(m->faces);
    m->faceCount = 0;
    // The zero fill leaves each face on material 0 until a "Face material" chunk names it.
    m->faces = (MeshFace *)calloc(n ? n : 1, sizeof(MeshFace));
    if (!m->faces) return TDS_FAILED;
    for (int i = 0; i < n; i++) {
        uint8_t b[8];
        if (!Read(rd, f, b, 8, end)) return TDS_FAILED;
        int a = Le16(b), bb = Le16(b + 2), c = Le16(b + 4);
        // VertexList has to come first, and it refuses to replace the vertices once there are
        // faces, so the indices checked here stay valid for drawing.
        if (a >= m->vertexCount || bb >= m->vertexCount || c >= m->vertexCount) return TDS_FAILED;
        m->faces[i].vertex[0] = a;
        // Corners two and three are exchanged to make up for the mirrored axes: a stored (0, 1, 2)
        // becomes (0, 2, 1).
        m->faces[i].vertex[1] = c;
        m->faces[i].vertex[2] = bb;
    }
    m->faceCount = n;
    return TDS_OK;
}

int FaceMaterial(Reader *rd, FILE *f, uint32_t end) {
    char name[SCN_NAME_SIZE];
    uint16_t n;
    if (!ReadName(rd, f, name, end) || !ReadU16(rd, f, &n, end) || !Fits(rd, n, 2, end)) return TDS_FAILED;
    if (!rd->filling) return Result(Skip(rd, f, 2u * n, end));
    SceneMesh *m = rd->mesh;
    if (!m) return TDS_FAILED;
    Scene3D *s = rd->scene;
    int material = SCN_NO_MATERIAL;
    // Material names are filled in as this pass goes along, so a material must come earlier in the
    // stream than the faces that use it. The first equal name wins; with none the faces get
    // SCN_NO_MATERIAL, which the renderer draws with the first texture.
    for (int i = 0; i < s->materialCount; i++)
        if (strcmp(s->materials[i].name, name) == 0) {
            material = i;
            break;
        }
    for (int i = 0; i < n; i++) {
        uint16_t face;
        if (!ReadU16(rd, f, &face, end) || face >= m->faceCount) return TDS_FAILED;
        m->faces[face].material = material;
    }
    return TDS_OK;
}

int MappingsList(Reader *rd, FILE *f, uint32_t end) {
    uint16_t n;
    if (!ReadU16(rd, f, &n, end) || !Fits(rd, n, 8, end)) return TDS_FAILED;
    if (!rd->filling) return Result(Skip(rd, f, 8u * n, end));
    SceneMesh *m = rd->mesh;
    // Fewer mappings than vertices are allowed, and the remaining vertices keep u = v = 0.
    if (!m || n > m->vertexCount) return TDS_FAILED;
    for (int i = 0; i < n; i++) {
        float uv[2];
        if (!ReadFloats(rd, f, uv, 2, end)) return TDS_FAILED;
        m->vertices[i].u = uv[0];
        // Flips the vertical direction: a stored 0.25 becomes 0.75.
        m->vertices[i].v = 1.0f - uv[1];
    }
    return TDS_OK;
}

int Smoothings(Reader *rd, FILE *f, uint32_t end) { return Result(Skip(rd, f, 4u * rd->faceCount, end)); }

int MeshMatrix(Reader *rd, FILE *f, uint32_t end) {
    float v[12];
    if (!ReadFloats(rd, f, v, 12, end)) return TDS_FAILED;
    if (!rd->filling) return TDS_OK;
    if (!rd->mesh) return TDS_FAILED;
    // Rows 1 and 2 are exchanged as well as columns 1 and 2, because both the incoming and the
    // outgoing coordinates of the matrix have swapped axes. The stored translation (10, 20, 30) in
    // v[9] to v[11] becomes the last row (10, 30, 20, 1).
    const float rows[4][4] = {{v[0], v[2], v[1], 0.0f},
                              {v[6], v[8], v[7], 0.0f},
                              {v[3], v[5], v[4], 0.0f},
                              {v[9], v[11], v[10], 1.0f}};
    memcpy(rd->mesh->base.m, rows, sizeof rows);
    return TDS_OK;
}

int Camera(Reader *rd, FILE *f, uint32_t end) {
    // These 32 bytes are not kept: the camera's position and target come from its key tracks,
    // which NodeHeader finds by the name copied below.
    if (!Skip(rd, f, 32, end)) return TDS_FAILED;
    Scene3D *s = rd->scene;
    if (!rd->filling) {
        s->cameraCount++;
        return TDS_OK;
    }
    if (rd->nextCamera >= s->cameraCount) return TDS_FAILED;
    rd->camera = &s->cameras[rd->nextCamera++];
    memcpy(rd->camera->name, rd->objectName, SCN_NAME_SIZE);
    return TDS_OK;
}

int MaterialName(Reader *rd, FILE *f, uint32_t end) {
    if (!ReadName(rd, f, rd->objectName, end)) return TDS_FAILED;
    Scene3D *s = rd->scene;
    if (!rd->filling) {
        // Materials are counted by their names, so a "Material" chunk without a name takes up no
        // element.
        s->materialCount++;
        return TDS_OK;
    }
    if (rd->nextMaterial >= s->materialCount) return TDS_FAILED;
    rd->material = &s->materials[rd->nextMaterial++];
    memcpy(rd->material->name, rd->objectName, SCN_NAME_SIZE);
    return TDS_OK;
}

int Frames(Reader *rd, FILE *f, uint32_t end) {
    uint8_t b[8];
    if (!Read(rd, f, b, 8, end)) return TDS_FAILED;
    rd->scene->startFrame = (int32_t)Le32(b);
    rd->scene->endFrame = (int32_t)Le32(b + 4);
    return TDS_OK;
}

int Node(Reader *rd, FILE *f, uint32_t end, int kind) {
    // Has to be set before the walk, since NodeHeader picks the list to search by it and NodeTrack
    // the track to fill. When this handler returns, pos is at the chunk's end, so the walk that
    // the table's subChunks flag asks for finds nothing left to do.
    rd->nodeKind = kind;
    return Walk(rd, f, end);
}
int ObjectTrack(Reader *rd, FILE *f, uint32_t end) { return Node(rd, f, end, NODE_OBJECT); }
int CameraTrack(Reader *rd, FILE *f, uint32_t end) { return Node(rd, f, end, NODE_CAMERA); }
int TargetTrack(Reader *rd, FILE *f, uint32_t end) { return Node(rd, f, end, NODE_CAMERA_TARGET); }

int NodeHeader(Reader *rd, FILE *f, uint32_t end) {
    uint16_t parent;
    if (!ReadName(rd, f, rd->nodeName, end) || !Skip(rd, f, 4, end) || !ReadU16(rd, f, &parent, end)) return TDS_FAILED;
    if (!rd->filling) return TDS_OK;
    Scene3D *s = rd->scene;
    // Cleared first, so that the keys of a node with an unknown name are dropped and do not land
    // in the previous node's tracks.
    rd->nodeIndex = -1;
    if (rd->nodeKind != NODE_OBJECT) {
        for (int i = 0; i < s->cameraCount; i++)
            if (strcmp(s->cameras[i].name, rd->nodeName) == 0) {
                rd->nodeIndex = i;
                break;
            }
        return TDS_OK;
    }
    for (int i = 0; i < s->meshCount; i++)
        if (strcmp(s->meshes[i].name, rd->nodeName) == 0) {
            rd->nodeIndex = i;
            // Takes the object number read last, so a node's "Object number" chunk must precede
            // its name. A parent of 0xFFFF equals SCN_TOP_PARENT and puts the mesh at the top of
            // the tree.
            s->meshes[i].nodeId = rd->objectNumber;
            s->meshes[i].parentId = parent;
            break;
        }
    // Until this is set, NodeTrack gives no track to an object node, so keys that come before the
    // header cannot reach the mesh of the node before.
    rd->nodeKind = NODE_OBJECT_NAMED;
    return TDS_OK;
}

int ObjectNumber(Reader *rd, FILE *f, uint32_t end) { return Result(ReadU16(rd, f, &rd->objectNumber, end)); }

// Reads a key track chunk of values of valueCount floats; the keys go to track when it is
// not nullptr, as rotation keys when rotation is set.
int ReadTrack(Reader *rd, FILE *f, uint32_t end, int valueCount, KeyTrack *track, bool rotation) {
    uint8_t head[TDS_TRACK_HEADER_SIZE];
    if (!Read(rd, f, head, sizeof head, end)) return TDS_FAILED;
    // Only the low 16 bits count: 0x00010003 means 3 keys.
    uint32_t n = Le32(head + 10) & TDS_KEY_COUNT_MASK;
    // This is the least a key can take, as its flags may add more. A rotation key needs 6 + 16 =
    // 22 bytes, so 100 keys need at least 2200.
    if (!Fits(rd, n, TDS_KEY_HEADER_SIZE + 4u * valueCount, end)) return TDS_FAILED;
    if (track) {
        // A track that appears twice for one node replaces the earlier keys, which are released
        // here.
        scn_FreeTrack(track);
        if (n > 0) {
            track->keys = (KeyFrame *)calloc(n, sizeof(KeyFrame));
            if (!track->keys) return TDS_FAILED;
        }
        track->count = (int32_t)n;
        track->loop[0] = track->loop[1] = 1;
    }
    for (uint32_t k = 0; k < n; k++) {
        uint8_t kh[TDS_KEY_HEADER_SIZE];
        if (!Read(rd, f, kh, sizeof kh, end)) return TDS_FAILED;
        uint16_t flags = Le16(kh + 4);
        // Each flag set adds one 4-byte value ahead of the key's own values; flags of 5 skip 8
        // bytes.
        for (int bit = 0; bit < TDS_SPLINE_FLAGS_READ; bit++)
            if ((flags & (1 << bit)) && !Skip(rd, f, 4, end)) return TDS_FAILED;
        float v[4];
        if (!ReadFloats(rd, f, v, valueCount, end)) return TDS_FAILED;
        // Tracks that are not kept are still read key by key, so a malformed one already fails the
        // counting pass.
        if (!track) continue;
        KeyFrame &key = track->keys[k];
        key.frame = (float)Le16(kh);
        if (!rotation) {
            // A position travels in the x, y and z of the quaternion, with w left at 0.
            key.value = Quat{0.0f, v[0], v[2], v[1]};
            continue;
        }
        // v holds the angle in radians and then the axis. A quarter turn about the stored axis (0,
        // 0, 1) becomes angle -1.5708 about (0, 1, 0), and the quaternion (0.7071, 0, -0.7071, 0).
        float angle = -v[0];
        float s = std::sin(angle / 2.0f);
        // Angle and axis are kept beside the quaternion because it loses whole turns: 720 degrees
        // gives the same quaternion as no turn.
        key.spinAngle = angle;
        key.spinAxis[0] = v[1];
        key.spinAxis[1] = v[3];
        key.spinAxis[2] = v[2];
        key.value = Quat{std::cos(angle / 2.0f), s * v[1], s * v[3], s * v[2]};
    }
    return TDS_OK;
}

// The track of the current node that keys of this kind go to, or nullptr.
KeyTrack *NodeTrack(Reader *rd, bool rotation) {
    Scene3D *s = rd->scene;
    // The counting pass has no arrays to point into, so its tracks are all read without being
    // stored.
    if (!rd->filling || rd->nodeIndex < 0) return nullptr;
    if (rd->nodeKind == NODE_OBJECT_NAMED)
        return rd->nodeIndex < s->meshCount
                   ? (rotation ? &s->meshes[rd->nodeIndex].rotation : &s->meshes[rd->nodeIndex].position)
                   : nullptr;
    // Cameras have no rotation track; they are aimed by their position and target.
    if (rotation || rd->nodeIndex >= s->cameraCount) return nullptr;
    if (rd->nodeKind == NODE_CAMERA_TARGET) return &s->cameras[rd->nodeIndex].target;
    if (rd->nodeKind == NODE_CAMERA) return &s->cameras[rd->nodeIndex].position;
    return nullptr;
}

int PositionKeys(Reader *rd, FILE *f, uint32_t end) { return ReadTrack(rd, f, end, 3, NodeTrack(rd, false), false); }
int RotationKeys(Reader *rd, FILE *f, uint32_t end) { return ReadTrack(rd, f, end, 4, NodeTrack(rd, true), true); }
// Color and scale keys have three values, field of view and roll keys one. They are checked and
// dropped, so scale keys have no effect on a mesh.
int Track3(Reader *rd, FILE *f, uint32_t end) { return ReadTrack(rd, f, end, 3, nullptr, false); }
int Track1(Reader *rd, FILE *f, uint32_t end) { return ReadTrack(rd, f, end, 1, nullptr, false); }

typedef int (*ChunkHandler)(Reader *rd, FILE *stream, uint32_t end);

struct ChunkKind {
    uint16_t id;
    const char *name;
    bool subChunks;
    ChunkHandler handler;
};

// A handler runs before the descent and must consume exactly the data in front of the sub-chunks:
// "Face list" reads its count and 8 bytes per face, and Walk continues with the material and
// smoothing chunks behind them. FindKind takes the first match, so an id belongs here once.
const ChunkKind chunkKinds[] = {
    {0x0002, "Version", false, Skip2},
    {0x0010, "RGB float", false, Skip12},
    {0x0011, "RGB byte", false, Skip3},
    {0x0012, "RGB byte 2", false, Skip3},
    {0x0030, "Amount", false, Skip2},
    {0x0100, "Master scale", false, Skip4},
    {0xC23D, "Project", true, nullptr},
    {0x3DAA, "Material Library", true, nullptr},
    {0x3D3E, "Mesh version", false, Skip2},
    {0x4D4D, "Main", true, nullptr},
    {0x3D3D, "Object Mesh", true, nullptr},
    {0x1200, "Background color", true, nullptr},
    {0x2100, "Ambient color", true, nullptr},
    {0x4000, "Object Block", true, ObjectBlock},
    {0x4100, "Tri-Mesh", true, TriMesh},
    {0x4110, "Vertex list", false, VertexList},
    {0x4111, "Vertex flags", false, VertexFlags},
    {0x4120, "Face list", true, FaceList},
    {0x4130, "Face material", false, FaceMaterial},
    {0x4140, "Mappings list", false, MappingsList},
    {0x4150, "Smoothings", false, Smoothings},
    {0x4160, "Matrix", false, MeshMatrix},
    {0x4165, "Mesh Color", false, Nothing},
    {0x4170, "TxtInfo", false, Nothing},
    {0x4190, "BoxMap", false, nullptr},
    {0x4600, "Light", true, Skip12},
    {0x4610, "Spotlight", false, Skip20},
    {0x4700, "Camera", false, Camera},
    {0x4F00, "Hierarchy", true, nullptr},
    {0x7001, "Viewport info", false, Nothing},
    {0xAFFF, "Material", true, nullptr},
    {0xA000, "Material name", false, MaterialName},
    {0xA010, "Ambient color", true, nullptr},
    {0xA020, "Diffuse color", true, nullptr},
    {0xA030, "Specular color", true, nullptr},
    {0xA040, "Shiness", true, nullptr},
    {0xA041, "Shiness strength", true, nullptr},
    {0xA050, "Transparency", true, nullptr},
    {0xA052, "Falloff", true, nullptr},
    {0xA053, "Reflection blur", true, nullptr},
    {0xA084, "Self illumination", true, nullptr},
    {0xA081, "Twosided", false, Nothing},
    {0xA083, "TransAdd", false, Nothing},
    {0xA085, "Wire On", false, Nothing},
    {0xA087, "Wire Size", false, Skip4},
    {0xA08C, "Soften", false, Nothing},
    {0xA100, "Shading", false, Skip2},
    {0xA200, "Texture map", true, Nothing},
    {0xA220, "Reflection map", true, Nothing},
    {0xA230, "Bump map", true, Nothing},
    {0xA252, "Bump amount", false, Skip2},
    {0xA300, "Map filename", false, MapFilename},
    {0xA351, "Map flags", false, Skip2},
    {0xA353, "Map blurring", false, Skip4},
    {0xA354, "Map U scale", false, Skip4},
    {0xA356, "Map V scale", false, Skip4},
    {0xA358, "Map U offset", false, Skip4},
    {0xA35A, "Map V offset", false, Skip4},
    {0xA35C, "Map rot angle", false, Skip4},
    {0xB000, "Keyframer data", true, nullptr},
    {0xB001, "Ambient key", true, nullptr},
    {0xB002, "Track info", true, ObjectTrack},
    {0xB008, "Frames", false, Frames},
    {0xB010, "Track obj. name", false, NodeHeader},
    {0xB011, "Dummy name", false, nullptr},
    {0xB013, "Pivot point", false, Skip12},
    {0xB020, "Position keys", false, PositionKeys},
    {0xB025, "Color track", false, Track3},
    {0xB021, "Rotation keys", false, RotationKeys},
    {0xB022, "Scale keys", false, Track3},
    {0xB026, "Morph track", false, nullptr},
    {0xB029, "Hide track", false, nullptr},
    {0xB030, "Object number", false, ObjectNumber},
    {0xB003, "Camera track", true, CameraTrack},
    {0xB004, "Camera target track", true, TargetTrack},
    {0xB005, "Pointlight track", true, nullptr},
    {0xB006, "Pointlight target track", true, nullptr},
    {0xB007, "Spotlight track", true, nullptr},
    {0xB023, "FOV track", false, Track1},
    {0xB024, "Roll track", false, Track1},
};
static_assert(sizeof chunkKinds / sizeof chunkKinds[0] == 80, "the chunk table has 80 kinds");

const ChunkKind *FindKind(uint16_t id) {
    for (const ChunkKind &k : chunkKinds)
        if (k.id == id) return &k;
    // An unknown id is no error; Walk passes over the chunk by its length.
    return nullptr;
}

int Walk(Reader *rd, FILE *f, uint32_t end) {
    // Bounds the recursion for deeply nested input. Returning before the increment keeps depth
    // balanced with the decrement at the end.
    if (rd->depth >= TDS_MAX_DEPTH) return TDS_FAILED;
    rd->depth++;
    int result = TDS_OK;
    while (rd->pos < end) {
        uint32_t start = rd->pos;
        uint8_t head[TDS_HEADER_SIZE];
        if (!Read(rd, f, head, sizeof head, end)) {
            result = TDS_FAILED;
            break;
        }
        uint32_t length = Le32(head + 2);
        // The length includes the 6-byte header, so a 2-byte payload has length 8. The sum is
        // formed in 64 bits because a length near 0xFFFFFFFF would wrap in 32.
        uint64_t chunkEnd = (uint64_t)start + length;
        // A length of 0 would bring the loop back to the same chunk for ever, and a chunk may not
        // reach beyond the one that holds it.
        if (length == 0 || chunkEnd > end) {
            result = TDS_FAILED;
            break;
        }
        const ChunkKind *kind = FindKind(Le16(head));
        if (kind && kind->handler) result = kind->handler(rd, f, (uint32_t)chunkEnd);
        if (result == TDS_OK && kind && kind->subChunks) result = Walk(rd, f, (uint32_t)chunkEnd);
        if (result != TDS_OK) break;
        // Passes over whatever the handler and the descent left unread, and brings the stream and
        // pos back together at the next chunk.
        if (rd->pos != chunkEnd) {
            if (fseek(f, (long)chunkEnd, SEEK_SET) != 0) {
                result = TDS_FAILED;
                break;
            }
            rd->pos = (uint32_t)chunkEnd;
        }
    }
    rd->depth--;
    return result;
}

int Pass(Reader *rd, const char *name, int size) {
    FILE *f = dat_Open(name);
    if (!f) return TDS_FAILED;
    rd->pos = 0;
    rd->depth = 0;
    rd->mesh = nullptr;
    rd->camera = nullptr;
    rd->material = nullptr;
    // Keys that come before the first node header of a pass thus have nowhere to go.
    rd->nodeIndex = -1;
    int result = Walk(rd, f, (uint32_t)size);
    fclose(f);
    return result;
}

}  // namespace

Scene3D *tds_Read(const char *name) {
    int size = dat_Size(name);
    Scene3D *s = scn_Create();
    if (!s) return nullptr;
    // Each read starts afresh; what the passes leave (the node kind, the last names and
    // numbers) carries from the counting pass into the filling one, never into another read.
    Reader reader = {};
    Reader *rd = &reader;
    rd->scene = s;
    rd->filling = 0;
    if (Pass(rd, name, size) != TDS_OK) {
        scn_Free(s);
        return nullptr;
    }
    // One element more than counted, so that a count of zero does not yield a nullptr that looks
    // like a lack of memory.
    s->materials = (SceneMaterial *)calloc(s->materialCount + 1, sizeof(SceneMaterial));
    s->meshes = (SceneMesh *)calloc(s->meshCount + 1, sizeof(SceneMesh));
    s->cameras = (SceneCamera *)calloc(s->cameraCount + 1, sizeof(SceneCamera));
    rd->filling = 1;
    rd->nextMesh = rd->nextCamera = rd->nextMaterial = 0;
    // The order matters: the pass writes into the arrays, so they are tested first, and
    // scn_Prepare needs them filled. Whichever step fails, scn_Free releases what has been built
    // so far.
    if (!s->materials || !s->meshes || !s->cameras || Pass(rd, name, size) != TDS_OK || !scn_Prepare(s)) {
        scn_Free(s);
        return nullptr;
    }
    return s;
}
