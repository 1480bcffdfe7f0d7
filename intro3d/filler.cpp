// Polygon filler: object-space clipping (Sutherland-Hodgman), gradients of 1/z and u/z, v/z,
// edge chains with sub-pixel-exact starts in 16.16 fixed point, and 16-pixel perspective runs.
#include "intro3d/filler.h"

#include <cmath>
#include <cstring>

#include "intro3d/float_trunc.h"
#include "intro3d/texel_run.h"

namespace {

const float kHalfWidth = FIL_WIDTH / 2;
const float kHalfHeight = FIL_HEIGHT / 2;
const float kFixedOne = 65536.0f;

int Classify(const Filler *fl, ClipVertex *v) { return fil_Outside(fl->planes, v->x, v->y, v->z, v->d); }

PolyNode *NewNode(Filler *fl, ClipVertex *vertex) {
    if (fl->pool.nodesUsed >= FIL_POOL_NODES) return nullptr;
    PolyNode *node = &fl->pool.nodes[fl->pool.nodesUsed++];
    node->vertex = vertex;
    node->next = nullptr;
    return node;
}

ClipVertex *Crossing(Filler *fl, const ClipVertex *a, const ClipVertex *b, int k) {
    if (fl->pool.verticesUsed >= FIL_POOL_VERTICES) return nullptr;
    ClipVertex *v = &fl->pool.vertices[fl->pool.verticesUsed++];
    memset(v, 0, sizeof *v);
    float t = a->d[k] / (a->d[k] - b->d[k]);
    v->x = a->x + t * (b->x - a->x);
    v->y = a->y + t * (b->y - a->y);
    v->z = a->z + t * (b->z - a->z);
    v->u = a->u + t * (b->u - a->u);
    v->v = a->v + t * (b->v - a->v);
    Classify(fl, v);
    return v;
}

// The part of the polygon inside plane k, as a new list; nullptr when fewer than 3 vertices
// remain (or the pool runs out, which only a polygon that is not convex can cause).
PolyNode *ClipAgainst(Filler *fl, PolyNode *list, int k) {
    PolyNode *head = nullptr, **tail = &head;
    int count = 0;
    for (PolyNode *a = list; a; a = a->next) {
        const PolyNode *b = a->next ? a->next : list;
        float da = a->vertex->d[k], db = b->vertex->d[k];
        ClipVertex *out[2] = {nullptr, nullptr};
        int outs = 0;
        if (da >= 0.0f) {
            out[outs++] = a->vertex;
            if (db < 0.0f) out[outs++] = Crossing(fl, a->vertex, b->vertex, k);
        } else if (db >= 0.0f) {
            out[outs++] = Crossing(fl, a->vertex, b->vertex, k);
        }
        for (int i = 0; i < outs; i++) {
            PolyNode *node = out[i] ? NewNode(fl, out[i]) : nullptr;
            if (!node) return nullptr;
            *tail = node;
            tail = &node->next;
            count++;
        }
    }
    return count >= 3 ? head : nullptr;
}

// Projects every vertex; false when one has no finite place on the target (a vertex at the
// eye), so that no write can leave the target whatever the arithmetic gives.
bool Project(const Filler *fl, PolyNode *list) {
    const float(*s)[4] = fl->screen->m;
    for (PolyNode *n = list; n; n = n->next) {
        ClipVertex *v = n->vertex;
        v->X = v->x * s[0][0] + v->y * s[1][0] + v->z * s[2][0] + s[3][0];
        v->Y = v->x * s[0][1] + v->y * s[1][1] + v->z * s[2][1] + s[3][1];
        v->Z = v->x * s[0][2] + v->y * s[1][2] + v->z * s[2][2] + s[3][2];
        v->sx = kHalfWidth - v->X / v->Z;
        v->sy = kHalfHeight + v->Y / v->Z;
        if (!(v->sx >= 0.0f && v->sx <= FIL_WIDTH - 1 && v->sy > 0.0f && v->sy <= FIL_HEIGHT - 1))
            return false;
    }
    return true;
}

void SetGradient(Gradient *g, float q0, float q1, float q2, const ClipVertex *p0, const ClipVertex *p1,
                 const ClipVertex *p2, float d) {
    g->dx = ((q1 - q0) * (p2->sy - p0->sy) - (q2 - q0) * (p1->sy - p0->sy)) / d;
    g->dy = ((q2 - q0) * (p1->sx - p0->sx) - (q1 - q0) * (p2->sx - p0->sx)) / d;
    g->at0 = q0 - p0->sx * g->dx - p0->sy * g->dy;
    g->dx16 = FIL_SPAN * g->dx;
}

bool SetGradients(Filler *fl, const PolyNode *list) {
    const ClipVertex *p0 = list->vertex, *p1 = list->next->vertex, *p2 = list->next->next->vertex;
    float d = (p1->sx - p0->sx) * (p2->sy - p0->sy) - (p1->sy - p0->sy) * (p2->sx - p0->sx);
    if (d == 0.0f) return false;
    float w0 = -1.0f / p0->Z, w1 = -1.0f / p1->Z, w2 = -1.0f / p2->Z;
    SetGradient(&fl->gradU, w0 * p0->u * 255.0f, w1 * p1->u * 255.0f, w2 * p2->u * 255.0f, p0, p1, p2, d);
    SetGradient(&fl->gradV, w0 * p0->v * 255.0f, w1 * p1->v * 255.0f, w2 * p2->v * 255.0f, p0, p1, p2, d);
    SetGradient(&fl->gradW, w0, w1, w2, p0, p1, p2, d);
    return true;
}

int Ceil(float y) { return flt_Trunc(std::ceil(y)); }

// Segment of the edge from top (above) to bottom; false when the chain is full.
bool AddSegment(EdgeChain *chain, const ClipVertex *top, const ClipVertex *bottom, bool front) {
    int y0 = Ceil(top->sy);
    int n = Ceil(bottom->sy) - y0;
    if (n < 1) return true;
    if (chain->count >= FIL_MAX_SEGMENTS) return false;
    float slope = (bottom->sx - top->sx) / (bottom->sy - top->sy);
    EdgeSegment s;
    s.x = flt_Trunc(((y0 - top->sy) * slope + top->sx) * kFixedOne);
    s.y = y0;
    s.count = n;
    s.step = flt_Trunc(slope * kFixedOne);
    if (front) {
        memmove(&chain->segment[1], &chain->segment[0], chain->count * sizeof(EdgeSegment));
        chain->segment[0] = s;
    } else {
        chain->segment[chain->count] = s;
    }
    chain->count++;
    return true;
}

bool BuildChains(Filler *fl, PolyNode *list) {
    const PolyNode *topNode = nullptr, *bottomNode = nullptr;
    float minY = 16384.0f, maxY = -16384.0f;
    for (const PolyNode *n = list; n; n = n->next) {
        if (n->vertex->sy < minY) {
            minY = n->vertex->sy;
            topNode = n;
        }
        if (n->vertex->sy > maxY) {
            maxY = n->vertex->sy;
            bottomNode = n;
        }
    }
    if (!topNode || !bottomNode) return false;
    if (Ceil(maxY) - 1 < Ceil(minY)) return false;
    fl->chainA.count = fl->chainB.count = 0;
    for (const PolyNode *p = topNode; p != bottomNode;) {
        const PolyNode *q = p->next ? p->next : list;
        if (!AddSegment(&fl->chainA, p->vertex, q->vertex, false)) return false;
        p = q;
    }
    for (const PolyNode *p = bottomNode; p != topNode;) {
        const PolyNode *q = p->next ? p->next : list;
        if (!AddSegment(&fl->chainB, q->vertex, p->vertex, true)) return false;
        p = q;
    }
    return fl->chainA.count > 0 && fl->chainB.count > 0;
}

// The SSE2 run touches 16 bytes from its first pixel: spans end at column FIL_WIDTH - 2 of a
// row above the last, so those bytes stay inside the target.
static_assert((FIL_HEIGHT - 2) * FIL_WIDTH + (FIL_WIDTH - 2) + TRN_MAX <= FIL_WIDTH * FIL_HEIGHT,
              "a run near the end of the target would reach past it");
static_assert((int)FIL_SPAN <= (int)TRN_MAX, "a perspective run must fit one texel run");

// Pixels x0 ... x0 + n - 1 of one scanline, texture gradients taken at (0, y).
// The gradients, texture and shade are read into locals first: the pixel writes may alias
// anything the filler points at, and would otherwise make every step load them again.
void DrawSpan(const Filler *fl, uint8_t *line, int x0, int n, float uy, float vy, float wy) {
    const float udx = fl->gradU.dx, vdx = fl->gradV.dx, wdx = fl->gradW.dx, wdx16 = fl->gradW.dx16;
    const uint8_t *const texture = fl->texture;
    const uint8_t shade = fl->shade;
    float fx = (float)x0;
    float U = fx * udx + uy;
    float V = fx * vdx + vy;
    float w = fx * wdx + wy;
    uint32_t u = (uint32_t)flt_Trunc(U * kFixedOne / w);
    uint32_t v = (uint32_t)flt_Trunc(V * kFixedOne / w);
    float nu = udx * w - U * wdx;
    float nv = vdx * w - V * wdx;
    uint8_t *pixel = line + x0;
    while (n > FIL_SPAN - 1) {
        float w2 = w + wdx16;
        float k = kFixedOne / (w * w2);
        uint32_t du = (uint32_t)flt_Trunc(nu * k);
        uint32_t dv = (uint32_t)flt_Trunc(nv * k);
        trn_Plot(pixel, FIL_SPAN, u, v, du, dv, texture, shade);
        u += FIL_SPAN * du;
        v += FIL_SPAN * dv;
        pixel += FIL_SPAN;
        w = w2;
        n -= FIL_SPAN;
    }
    if (n > 0) {
        float k = kFixedOne / (w * (w + n * wdx));
        uint32_t du = (uint32_t)flt_Trunc(nu * k);
        uint32_t dv = (uint32_t)flt_Trunc(nv * k);
        trn_Plot(pixel, n, u, v, du, dv, texture, shade);
    }
}

// Edge positions are stepped in unsigned arithmetic: a nearly flat edge may carry a saturated
// step, and its wrap must not be undefined. The span limits keep the writes inside anyway.
void FillScanlines(const Filler *fl) {
    int segA = 0, segB = 0;
    EdgeSegment a = fl->chainA.segment[0], b = fl->chainB.segment[0];
    int y = a.y;
    uint8_t *line = fl->target + (intptr_t)y * FIL_WIDTH;
    float uy = fl->gradU.at0 + y * fl->gradU.dy;
    float vy = fl->gradV.at0 + y * fl->gradV.dy;
    float wy = fl->gradW.at0 + y * fl->gradW.dy;
    int segmentsLeft = fl->chainA.count;
    // Rounding can bend a clipped polygon a hair away from convex, and its chain then counts a
    // scanline twice; the last row stays unwritten whatever the chains say.
    int rowsLeft = FIL_HEIGHT - 1 - y;
    while (segmentsLeft > 0 && rowsLeft-- > 0) {
        int xa = (int32_t)b.x >> 16, xb = (int32_t)a.x >> 16;
        int left = xa < xb ? xa : xb, right = xa < xb ? xb : xa;
        if (left < 0) left = 0;
        if (right > FIL_WIDTH - 2) right = FIL_WIDTH - 2;
        a.count--;
        b.count--;
        if (right > left) DrawSpan(fl, line, left + 1, right - left, uy, vy, wy);
        uy += fl->gradU.dy;
        vy += fl->gradV.dy;
        wy += fl->gradW.dy;
        line += FIL_WIDTH;
        if (b.count <= 0) {
            if (++segB >= fl->chainB.count) break;
            b = fl->chainB.segment[segB];
        } else {
            b.x = (int32_t)((uint32_t)b.x + (uint32_t)b.step);
        }
        if (a.count <= 0) {
            if (--segmentsLeft > 0) a = fl->chainA.segment[++segA];
        } else {
            a.x = (int32_t)((uint32_t)a.x + (uint32_t)a.step);
        }
    }
}

}  // namespace

void fil_CameraPlanes(ClipPlane out[4]) {
    // Both directions scale by the width: focal length 576.
    const double focal = FIL_WIDTH * 0.9;
    float gl = (float)((FIL_WIDTH / 2 - 0.1) / focal);
    float gr = (float)((FIL_WIDTH / 2 - 1.1) / focal);
    float gt = (float)((FIL_HEIGHT / 2 - 0.1) / focal);
    float gb = (float)((FIL_HEIGHT / 2 - 1.1) / focal);
    const float normals[4][3] = {{-1, 0, gl}, {1, 0, gr}, {0, 1, gt}, {0, -1, gb}};
    const float g[4] = {gl, gr, gt, gb};
    for (int k = 0; k < 4; k++) {
        float root = std::sqrt(1.0f + g[k] * g[k]);
        if (root == 0.0f) root = 1.0f;
        for (int j = 0; j < 3; j++) out[k].normal[j] = normals[k][j] / root;
        out[k].offset = -0.0f;
    }
}

void fil_SetTarget(Filler *fl, uint8_t *pixels) { fl->target = pixels; }

void fil_SetView(Filler *fl, const Mat4 *screenMatrix, const ClipPlane *clipPlanes) {
    fl->screen = screenMatrix;
    fl->planes = clipPlanes;
}

int r3d_FillPolygon(Filler *fl, PolyNode *polygon, const uint8_t *polygonTexture, uint8_t shadeByte) {
    fl->texture = polygonTexture;
    fl->shade = shadeByte;
    fl->pool.nodesUsed = fl->pool.verticesUsed = 0;

    int all = 0xF, any = 0, count = 0;
    for (PolyNode *n = polygon; n; n = n->next, count++) {
        int code = Classify(fl, n->vertex);
        all &= code;
        any |= code;
    }
    if (count < 3 || all != 0) return FIL_REJECTED;
    PolyNode *list = polygon;
    for (int k = 0; k < 4; k++) {
        if (!(any & (1 << k))) continue;
        list = ClipAgainst(fl, list, k);
        if (!list) return FIL_REJECTED;
    }
    if (!Project(fl, list) || !SetGradients(fl, list) || !BuildChains(fl, list)) return FIL_REJECTED;
    FillScanlines(fl);
    return FIL_DRAWN;
}
