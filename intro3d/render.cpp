// The intro's render pipeline: camera from its keys, object transforms through the tree,
// back-face culling, a shade per face, painter's order by depth (intro3d/depth_order.h), and
// the filler. Nothing is allocated per frame: the draw buffer, the depths and the order's
// buffers grow only when a larger scene is loaded.
#include "intro3d/render.h"

#include <cmath>
#include <cstdlib>

#include "base/number.h"
#include "intro3d/depth_order.h"
#include "intro3d/filler.h"
#include "intro3d/keyframe.h"
#include "intro3d/scene.h"
#include "intro3d/tds_reader.h"

namespace {

enum { R3D_TEXTURES = 3 };

bool GrowDrawBuffer(R3dRenderer *r, int faces) {
    if (faces <= r->drawCapacity) return true;
    R3dDrawItem *items = (R3dDrawItem *)realloc(r->drawBuffer, (size_t)faces * sizeof(R3dDrawItem));
    if (items) r->drawBuffer = items;
    float *depths = (float *)realloc(r->drawDepth, (size_t)faces * sizeof(float));
    if (depths) r->drawDepth = depths;
    if (!items || !depths || !dor_Reserve(&r->order, faces)) return false;
    r->drawCapacity = faces;
    return true;
}

bool GrowVertexBuffer(R3dRenderer *r, const Scene3D *scene) {
    int most = 0;
    for (int i = 0; i < scene->meshCount; i++)
        if (scene->meshes[i].vertexCount > most) most = scene->meshes[i].vertexCount;
    if (most <= r->vertexCapacity) return true;
    uint8_t *codes = (uint8_t *)realloc(r->vertexOutside, (size_t)most);
    if (!codes) return false;
    r->vertexOutside = codes;
    r->vertexCapacity = most;
    return true;
}

// Camera matrix from its position and target; a camera looking straight up or down (or at
// its own position) takes a fixed up vector instead of dividing by zero.
void SetCamera(SceneCamera *camera, float time) {
    float pos[3], tgt[3];
    trk_Eval(&camera->position, time, pos, nullptr);
    trk_Eval(&camera->target, time, tgt, nullptr);
    float f[3] = {tgt[0] - pos[0], tgt[1] - pos[1], tgt[2] - pos[2]};
    float length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    if (length > 0.0f) {
        for (float &c : f) c /= length;
    } else {
        f[0] = 0.0f, f[1] = 0.0f, f[2] = 1.0f;
    }
    float g = std::sqrt(f[2] * f[2] + f[0] * f[0]);
    float right[3], up[3];
    float a[3] = {f[0] * f[1], -(f[0] * f[0] + f[2] * f[2]), f[1] * f[2]};
    float aLength = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (g > 0.0f && aLength > 0.0f) {
        right[0] = -f[2] / g, right[1] = 0.0f, right[2] = f[0] / g;
        for (int j = 0; j < 3; j++) up[j] = a[j] / aLength;
    } else {
        // The limit of the general case as the view tilts from +z to straight up or down.
        right[0] = -1.0f, right[1] = 0.0f, right[2] = 0.0f;
        up[0] = 0.0f, up[1] = 0.0f, up[2] = f[1] < 0.0f ? -1.0f : 1.0f;
    }
    Mat4 &m = camera->camera;
    for (int j = 0; j < 3; j++) {
        m.m[0][j] = right[j];
        m.m[1][j] = up[j];
        m.m[2][j] = f[j];
        m.m[3][j] = pos[j];
    }
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
    m.m[3][3] = 1.0f;
    mat_AffineInverse(&camera->camera, &camera->view);
}

void PlaceMeshes(Scene3D *scene, float time) {
    float t = time < 0.0f ? 0.0f : time;
    static const Mat4 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    for (int i = 0; i < scene->meshCount; i++) scene->meshes[i].placed = 0;
    if (!scene->hierarchy) return;
    int top = 0;
    scene->walk[top++] = Scene3D::WalkEntry{scene->hierarchy, &identity};
    while (top > 0) {
        Scene3D::WalkEntry e = scene->walk[--top];
        SceneMesh *mesh = e.node->mesh;
        if (e.node->nextSibling) scene->walk[top++] = Scene3D::WalkEntry{e.node->nextSibling, e.parent};
        float p[3], r[3][3];
        trk_Eval(&mesh->position, t, p, nullptr);
        trk_Eval(&mesh->rotation, t, nullptr, r);
        Mat4 local, baseLocal;
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) local.m[i][j] = r[j][i];
            local.m[i][3] = 0.0f;
            local.m[3][i] = p[i];
        }
        local.m[3][3] = 1.0f;
        mat_Multiply(&mesh->base, &local, &baseLocal);
        mat_Multiply(&baseLocal, e.parent, &mesh->world);
        mesh->placed = 1;
        if (e.node->firstChild) scene->walk[top++] = Scene3D::WalkEntry{e.node->firstChild, &mesh->world};
    }
}

void CollectFaces(R3dRenderer *r, Scene3D *scene, SceneMesh *mesh, const Mat4 *view) {
    Mat4 t, &k = mesh->cameraToObject;
    mat_Multiply(&mesh->world, view, &t);
    mat_AffineInverse(&t, &k);
    mesh->screen = t;
    for (int i = 0; i < 4; i++) {
        mesh->screen.m[i][0] *= FIL_FOCAL;
        mesh->screen.m[i][1] *= FIL_FOCAL;
    }
    for (int p = 0; p < 4; p++) {
        const float *c = r->cameraPlanes[p].normal;
        ClipPlane &o = mesh->planes[p];
        for (int j = 0; j < 3; j++) o.normal[j] = c[0] * k.m[0][j] + c[1] * k.m[1][j] + c[2] * k.m[2][j];
        o.offset = -(o.normal[0] * k.m[3][0] + o.normal[1] * k.m[3][1] + o.normal[2] * k.m[3][2]);
    }
    for (int i = 0; i < mesh->vertexCount; i++) {
        const MeshVertex &p = mesh->vertices[i];
        float d[4];
        r->vertexOutside[i] = (uint8_t)fil_Outside(mesh->planes, p.x, p.y, p.z, d);
    }
    const uint8_t *firstTexture = scene->materials[0].texture;
    for (int i = 0; i < mesh->faceCount; i++) {
        const MeshFace &f = mesh->faces[i];
        float side = f.normal[0] * k.m[3][0] + f.normal[1] * k.m[3][1] + f.normal[2] * k.m[3][2] + f.offset;
        if (side >= 0.0f) continue;  // a NaN plane value counts as visible
        if (r->itemsUsed >= r->drawCapacity) return;
        R3dDrawItem *item = &r->drawBuffer[r->itemsUsed];
        float depth = 0.0f;
        for (int v = 0; v < 3; v++) {
            const MeshVertex &p = mesh->vertices[f.vertex[v]];
            depth += p.x * t.m[0][2] + p.y * t.m[1][2] + p.z * t.m[2][2];
        }
        depth += 3.0f * t.m[3][2];
        r->drawDepth[r->itemsUsed++] = depth;
        r->depthNaN = r->depthNaN || std::isnan(depth);
        item->shade = f.normal[0] * k.m[2][0] + f.normal[1] * k.m[2][1] + f.normal[2] * k.m[2][2];
        item->outside = r->vertexOutside[f.vertex[0]] & r->vertexOutside[f.vertex[1]] & r->vertexOutside[f.vertex[2]];
        item->face = &f;
        item->mesh = mesh;
        item->texture = f.material >= 0 && f.material < R3D_TEXTURES ? scene->materials[f.material].texture
                                                                     : firstTexture;
    }
}

void R3dDrawItemPolygon(R3dRenderer *r, const R3dDrawItem *item) {
    const SceneMesh *mesh = item->mesh;
    for (int v = 0; v < 3; v++) {
        const MeshVertex &p = mesh->vertices[item->face->vertex[v]];
        ClipVertex &c = r->polygonVertices[v];
        c.x = p.x, c.y = p.y, c.z = p.z, c.u = p.u, c.v = p.v;
    }
    fil_SetView(&r->filler, &mesh->screen, mesh->planes);
    int k = num_Trunc(255.0f * item->shade * item->shade);
    if (k > 255) k = 255;  // a shade a rounding step beyond 1 stays black, not wrapped
    if (k < 0) k = 0;
    r3d_FillPolygon(&r->filler, r->polygonNodes, item->texture, (uint8_t)(255 - k));
}

// Drops the items that lie wholly outside one side of the view: the filler would reject them.
// Without a NaN depth the order is a stable sort, which keeps the others' order when items go;
// with one, the shape of the depth tree depends on every item, so they all stay (and are
// skipped when drawn).
void DropOutside(R3dRenderer *r) {
    if (r->depthNaN) return;
    int kept = 0;
    for (int i = 0; i < r->itemsUsed; i++) {
        if (r->drawBuffer[i].outside) continue;
        r->drawBuffer[kept] = r->drawBuffer[i];
        r->drawDepth[kept++] = r->drawDepth[i];
    }
    r->itemsUsed = kept;
}

// The deepest first, ties in the order collected.
void DrawInOrder(R3dRenderer *r) {
    const int32_t *order = dor_Order(&r->order, r->drawDepth, r->itemsUsed);
    for (int i = 0; i < r->itemsUsed; i++) {
        const R3dDrawItem *item = &r->drawBuffer[order[i]];
        if (!item->outside) R3dDrawItemPolygon(r, item);
    }
}

}  // namespace

const char *r3d_Failure(const R3dRenderer *r) { return r->failure ? r->failure : ""; }

int r3d_Load(R3dRenderer *r, const char *name, uint8_t *texture0, uint8_t *texture1, uint8_t *texture2,
             uint8_t *frame) {
    fil_SetTarget(&r->filler, frame);
    fil_CameraPlanes(r->cameraPlanes);
    Scene3D *scene = tds_Read(name);
    if (!scene) {
        r->failure = "the scene cannot be read";
        return 0;
    }
    if (scene->cameraCount < 1 || scene->materialCount < R3D_TEXTURES) {
        r->failure =
            scene->cameraCount < 1 ? "the scene has no camera" : "the scene has fewer than three materials";
        scn_Free(scene);
        return 0;
    }
    if (!GrowDrawBuffer(r, scene->faceTotal) || !GrowVertexBuffer(r, scene)) {
        r->failure = "out of memory for the draw buffer";
        scn_Free(scene);
        return 0;
    }
    scene->materials[0].texture = texture0;
    scene->materials[1].texture = texture1;
    scene->materials[2].texture = texture2;
    scn_Free(r->scene);
    r->scene = scene;
    r->failure = "";
    return 1;
}

void r3d_Render(R3dRenderer *r, float time) {
    Scene3D *scene = r->scene;
    if (!scene) return;
    for (int i = 0; i < 3; i++) {
        r->polygonNodes[i].vertex = &r->polygonVertices[i];
        r->polygonNodes[i].next = i < 2 ? &r->polygonNodes[i + 1] : nullptr;
    }
    r->itemsUsed = 0;
    r->depthNaN = false;
    SceneCamera *camera = &scene->cameras[0];
    SetCamera(camera, time);
    PlaceMeshes(scene, time);
    for (int i = 0; i < scene->meshCount; i++)
        if (scene->meshes[i].placed) CollectFaces(r, scene, &scene->meshes[i], &camera->view);
    DropOutside(r);
    DrawInOrder(r);
}

void r3d_Free(R3dRenderer *r) {
    scn_Free(r->scene);
    free(r->drawBuffer);
    free(r->drawDepth);
    free(r->vertexOutside);
    dor_Free(&r->order);
    *r = R3dRenderer{};
}
