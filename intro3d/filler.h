// The polygon filler of the 3D intro: clips a polygon in object space against the four side
// planes of the view, projects it, and fills it into the 640 x 480 target with a perspective-
// correct texture mapper that divides once per 16 pixels and steps 16.16 fixed-point texture
// coordinates in between. Texel 0 is transparent; other texels are darkened by the shade byte.
//
// Nothing is allocated: the clipper takes its nodes and vertices from a fixed pool reset per
// polygon; the pool, the edge chains and the gradients are the Filler's, one per renderer.
#pragma once
#include <cstdint>

#include "intro3d/matrix.h"
#include "intro3d/scene.h"

enum {
    FIL_WIDTH = 640,
    FIL_HEIGHT = 480,
    FIL_FOCAL = 576,        // 0.9 x the width, for both directions
    FIL_SPAN = 16,          // pixels per perspective divide
    FIL_POOL_NODES = 22,    // a triangle clipped by four planes needs at most this many
    FIL_POOL_VERTICES = 8,  // ... and at most this many new vertices
    FIL_MAX_SEGMENTS = 10,  // per edge chain
    FIL_DRAWN = 1,
    FIL_REJECTED = 0,
};

struct ClipVertex {
    float x, y, z;  // object space
    float u, v;     // mapping coordinates
    float sx, sy;   // screen position in pixels
    float X, Y, Z;  // camera space, X and Y multiplied by the focal length
    float d[4];     // signed distances to the four object-space clip planes
};

// A polygon: vertices in order, the last one connecting back to the first (next == nullptr).
struct PolyNode {
    ClipVertex *vertex;
    PolyNode *next;
};

// Signed distances of (x, y, z) to the four object-space planes (inside when >= 0) into d, and
// the planes it lies outside of as bits 0 ... 3. The filler classifies its vertices by this
// very expression, so a polygon whose vertices share an outside bit here is one it rejects.
inline int fil_Outside(const ClipPlane *planes, float x, float y, float z, float d[4]) {
    int code = 0;
    for (int k = 0; k < 4; k++) {
        const ClipPlane &p = planes[k];
        d[k] = p.normal[0] * x + p.normal[1] * y + p.normal[2] * z + p.offset;
        if (d[k] < 0.0f) code |= 1 << k;
    }
    return code;
}

// The four side planes of the view through the eye, in camera space: together they admit the
// points in front of the eye whose projection lands in 0.1 ... 638.9 by 0.1 ... 478.9.
void fil_CameraPlanes(ClipPlane planes[4]);

struct EdgeSegment {
    int32_t x;      // 16.16 at the first scanline
    int32_t y;      // first scanline
    int32_t count;  // scanlines
    int32_t step;   // 16.16 per scanline
};

struct EdgeChain {
    EdgeSegment segment[FIL_MAX_SEGMENTS];
    int count;
};

struct Gradient {
    float at0;   // value at screen point (0, 0)
    float dx;    // per pixel
    float dy;    // per scanline
    float dx16;  // per run of FIL_SPAN pixels
};

struct ScratchPool {
    PolyNode nodes[FIL_POOL_NODES];
    ClipVertex vertices[FIL_POOL_VERTICES];
    int nodesUsed;
    int verticesUsed;
};

// The filler's state: what it draws into and with, and its scratch space.
struct Filler {
    uint8_t *target;
    const Mat4 *screen;
    const ClipPlane *planes;
    const uint8_t *texture;
    uint8_t shade;
    ScratchPool pool;
    EdgeChain chainA, chainB;
    Gradient gradU, gradV, gradW;
};

// The 640 x 480 pixel block drawn into. A run of pixels is written as a whole 16-byte block
// (intro3d/texel_run.h): up to 15 bytes after a span's end are read and written back as they
// were, all of them inside the block, so nothing else may write the block during a fill.
void fil_SetTarget(Filler *fl, uint8_t *pixels);
// The screen matrix and the four object-space clip planes of the mesh being drawn; both are
// read through the pointers at every fill.
void fil_SetView(Filler *fl, const Mat4 *screen, const ClipPlane *planes);

// Clips, projects and fills the polygon; FIL_DRAWN, or FIL_REJECTED when it lies outside a
// plane, clips to fewer than 3 vertices, has no area or covers no scanline.
int r3d_FillPolygon(Filler *fl, PolyNode *polygon, const uint8_t *texture, uint8_t shade);
