// The in-memory 3D Studio scene: meshes, cameras, materials, key tracks and the object tree,
// filled by the 3DS reader and prepared once for drawing. Arrays are owned by the scene and
// released by scn_Free.
#pragma once
#include <cstdint>

#include "intro3d/key_track.h"
#include "intro3d/matrix.h"

enum {
    SCN_NAME_SIZE = 64,       // names of at most 63 bytes and their zero
    SCN_TOP_PARENT = 0xFFFF,  // parent id of a top-level node
    SCN_PARENT_PLACED = -1,   // parent id once the mesh sits in the object tree
    SCN_NO_MATERIAL = -1,
};

struct MeshVertex {
    float x, y, z;
    float u, v;
};

struct MeshFace {
    int32_t material;   // index into the scene's materials, SCN_NO_MATERIAL for none
    int32_t vertex[3];  // indices into the mesh's vertices, in stored order
    float normal[3];
    float offset;  // normal . p + offset = 0 on the face
};

// An object-space plane; points p with normal . p + offset >= 0 are inside.
struct ClipPlane {
    float normal[3];
    float offset;
};

struct SceneMesh {
    int32_t nodeId;
    char name[SCN_NAME_SIZE];
    int32_t parentId;
    int32_t vertexCount;
    int32_t faceCount;
    MeshFace *faces;  // owned
    KeyTrack position;
    KeyTrack rotation;
    MeshVertex *vertices;  // owned
    Mat4 base;
    // Per-frame working values of the renderer.
    Mat4 cameraToObject;
    Mat4 world;
    Mat4 screen;
    ClipPlane planes[4];
    int32_t placed;  // set when this frame's object-tree walk gave it a world matrix
};

struct SceneCamera {
    char name[SCN_NAME_SIZE];
    KeyTrack target;
    KeyTrack position;
    Mat4 camera;
    Mat4 view;
};

struct SceneMaterial {
    char name[SCN_NAME_SIZE];
    const uint8_t *texture;  // 256 x 256 palette indices, not owned
};

struct HierarchyNode {
    SceneMesh *mesh;
    HierarchyNode *firstChild;
    HierarchyNode *nextSibling;
};

struct Scene3D {
    int32_t startFrame;
    int32_t endFrame;
    int32_t faceTotal;
    int32_t materialCount;
    int32_t cameraCount;
    int32_t meshCount;
    SceneMesh *meshes;         // owned
    SceneCamera *cameras;      // owned
    SceneMaterial *materials;  // owned
    HierarchyNode *hierarchy;  // top of the object tree or nullptr; points into nodes
    HierarchyNode *nodes;      // owned, one per mesh at most
    // Walk stack for the per-frame tree walk, meshCount + 1 entries (owned), so that deep
    // trees neither recurse nor allocate per frame.
    struct WalkEntry {
        HierarchyNode *node;
        const Mat4 *parent;
    } * walk;
};

// Zero-filled scene with no arrays; nullptr when out of memory.
Scene3D *scn_Create(void);
// Per-mesh transforms, normals, track preparation and the object tree; 1, or 0 when memory
// for the tree cannot be had.
int scn_Prepare(Scene3D *scene);
// Releases the scene and everything it owns (textures excepted). nullptr is allowed.
void scn_Free(Scene3D *scene);
// Releases the keys of a track and leaves it empty.
void scn_FreeTrack(KeyTrack *track);
