// The 3D intro: a 3D Studio scene drawn into a 640 x 480 8-bit frame.
//
// A renderer holds everything a scene's frames need: the scene, the draw buffers, the painter's
// order and the filler. Renderers share nothing, so two may load and draw at once on two
// threads (into two frames).
#pragma once
#include <cstdint>

#include "intro3d/depth_order.h"
#include "intro3d/filler.h"
#include "intro3d/scene.h"

// A face of this frame that faces the camera.
struct R3dDrawItem {
    float shade;
    int outside;  // planes of the view that all three vertices lie outside of
    const MeshFace *face;
    const SceneMesh *mesh;
    const uint8_t *texture;
};

// Start from a zeroed one (R3dRenderer{}); r3d_Free leaves it so again.
struct R3dRenderer {
    Scene3D *scene;       // owned; nullptr until a load succeeds
    const char *failure;  // why the last r3d_Load failed; "" (or nullptr) otherwise
    ClipPlane cameraPlanes[4];  // camera space; offsets are -0.0
    // Grown when a larger scene is loaded, never per frame.
    R3dDrawItem *drawBuffer;
    float *drawDepth;  // per item: the sum of its three vertices' camera-space depths
    int drawCapacity;
    int itemsUsed;
    bool depthNaN;           // some item of this frame has a NaN depth
    uint8_t *vertexOutside;  // per vertex of the mesh being collected: fil_Outside bits
    int vertexCapacity;
    ClipVertex polygonVertices[3];
    PolyNode polygonNodes[3];
    DepthOrder order;
    Filler filler;
};

// Reads and prepares the scene entry, in place of the renderer's scene; the first three
// materials get the three 256 x 256 textures; frame is the 640 x 480 pixel block drawn into.
// 1 on success, 0 when the scene cannot be read or cannot be drawn (no camera, fewer than
// three materials): then the scene drawn before stays.
int r3d_Load(R3dRenderer *r, const char *name, uint8_t *texture0, uint8_t *texture1, uint8_t *texture2,
             uint8_t *frame);
// Draws the scene at time (in keyframes); nothing without one.
void r3d_Render(R3dRenderer *r, float time);
// Releases the scene and the buffers.
void r3d_Free(R3dRenderer *r);
// Why the last r3d_Load failed (for the caller's message), "" after a success.
const char *r3d_Failure(const R3dRenderer *r);
