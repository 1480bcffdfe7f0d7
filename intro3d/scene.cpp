// Scene preparation after reading: vertices into each mesh's own space, the first rotation key
// moved into the base matrix, tangents and controls of every track, face planes, and the
// object tree.
#include "intro3d/scene.h"

#include <cmath>
#include <cstdlib>

#include "intro3d/keyframe.h"

namespace {

// Turns a scene fresh from the reader into one that can be drawn, and releases it again.
// scn_Prepare readies the camera tracks, then each mesh, then links the meshes into a tree by
// their ids. Within a mesh the order is fixed: the first rotation key is saved before it is
// overwritten, the vertices are moved with the old base matrix before the new one replaces it, and
// the face planes are taken from the moved vertices. It must run once per scene, because a second
// run would transform the vertices again.
void PrepareMesh(SceneMesh *mesh) {
    float r0[3][3];
    if (mesh->rotation.count > 0 && mesh->rotation.keys)
        qua_ToMatrix(mesh->rotation.keys[0].value, r0);
    else
        trk_Eval(&mesh->rotation, 0.0f, nullptr, r0);  // identity

    // The translation is taken off by subtraction in the loop, so m keeps only the 3 x 3 part for
    // the inverse.
    Mat4 m = mesh->base, minv;
    float t[3] = {m.m[3][0], m.m[3][1], m.m[3][2]};
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
    m.m[3][3] = 1.0f;
    mat_AffineInverse(&m, &minv);
    for (int i = 0; i < mesh->vertexCount; i++) {
        MeshVertex &v = mesh->vertices[i];
        float p[3] = {v.x - t[0], v.y - t[1], v.z - t[2]};
        v.x = p[0] * minv.m[0][0] + p[1] * minv.m[1][0] + p[2] * minv.m[2][0] + minv.m[3][0];
        v.y = p[0] * minv.m[0][1] + p[1] * minv.m[1][1] + p[2] * minv.m[2][1] + minv.m[3][1];
        v.z = p[0] * minv.m[0][2] + p[1] * minv.m[1][2] + p[2] * minv.m[2][2] + minv.m[3][2];
    }

    if (mesh->rotation.count > 0 && mesh->rotation.keys) {
        KeyFrame &first = mesh->rotation.keys[0];
        first.value = Quat{1.0f, 0.0f, 0.0f, 0.0f};
        first.spinAngle = 0.0f;
        first.spinAxis[0] = first.spinAxis[1] = first.spinAxis[2] = 0.0f;
    }
    // r0 goes in transposed, the same way PlaceMeshes copies a track's rotation into its local
    // matrix. There base is multiplied in before the animated rotation, so it supplies the turn
    // that key 0 no longer holds.
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) mesh->base.m[i][j] = r0[j][i];
        mesh->base.m[i][3] = 0.0f;
        mesh->base.m[3][i] = 0.0f;
    }
    mesh->base.m[3][3] = 1.0f;

    // Follows the change to key 0, so that the tracks are prepared from the keys as they will be
    // played.
    trk_Prepare(&mesh->position, TRK_POSITION);
    trk_Prepare(&mesh->rotation, TRK_ROTATION);

    for (int i = 0; i < mesh->faceCount; i++) {
        MeshFace &f = mesh->faces[i];
        const MeshVertex &p1 = mesh->vertices[f.vertex[0]];
        const MeshVertex &p2 = mesh->vertices[f.vertex[1]];
        const MeshVertex &p3 = mesh->vertices[f.vertex[2]];
        float e1[3] = {p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
        float e2[3] = {p3.x - p1.x, p3.y - p1.y, p3.z - p1.z};
        // This is e2 x e1: vertices (0,0,0), (1,0,0), (0,1,0) give the normal (0, 0, -1).
        float n[3] = {e2[1] * e1[2] - e2[2] * e1[1], e2[2] * e1[0] - e2[0] * e1[2],
                      e2[0] * e1[1] - e2[1] * e1[0]};
        float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A face without area has length 0, so its plane becomes NaN; CollectFaces counts such a
        // face as visible.
        for (int j = 0; j < 3; j++) f.normal[j] = n[j] / length;
        f.offset = -(f.normal[0] * p1.x + f.normal[1] * p1.y + f.normal[2] * p1.z);
    }
}

// Index of the first mesh whose parent id is id, or -1.
int FirstChildOf(Scene3D *scene, int32_t id) {
    // Placed meshes carry parent id -1, which no 16-bit id from the stream equals, so a mesh is
    // found at most once and ids that form a loop cannot keep BuildHierarchy going.
    for (int i = 0; i < scene->meshCount; i++)
        if (scene->meshes[i].parentId == id) return i;
    return -1;
}

// Builds the object tree depth first without recursion: each pending entry is one Build(id)
// whose result goes to *slot; a node's children are built before its later siblings.
int BuildHierarchy(Scene3D *scene) {
    int n = scene->meshCount;
    // The slots below point into this array, so it is allocated at full size and never moved. An
    // empty scene still asks for one node, since calloc of nothing may return nullptr and look
    // like a failure.
    scene->nodes = (HierarchyNode *)calloc(n > 0 ? n : 1, sizeof(HierarchyNode));
    scene->walk = (Scene3D::WalkEntry *)calloc(n + 1, sizeof(Scene3D::WalkEntry));
    struct Pending {
        int32_t id;
        HierarchyNode **slot;
    };
    Pending *pending = (Pending *)calloc(n + 1, sizeof(Pending));
    if (!scene->nodes || !scene->walk || !pending) {
        free(pending);
        return 0;
    }
    int used = 0, top = 0;
    pending[top++] = Pending{SCN_TOP_PARENT, &scene->hierarchy};
    while (top > 0) {
        Pending p = pending[--top];
        int i = FirstChildOf(scene, p.id);
        if (i < 0) {
            *p.slot = nullptr;
            continue;
        }
        SceneMesh *mesh = &scene->meshes[i];
        HierarchyNode *node = &scene->nodes[used++];
        node->mesh = mesh;
        // Must happen before the next search for p.id, which would otherwise find this mesh again
        // as its own sibling.
        mesh->parentId = SCN_PARENT_PLACED;
        *p.slot = node;
        // Every pop that makes a node consumes a mesh, so at most n + 1 entries are pending.
        pending[top++] = Pending{p.id, &node->nextSibling};
        // Pushed last and so popped first: when two meshes share a node id, the first one built
        // gets the children.
        pending[top++] = Pending{mesh->nodeId, &node->firstChild};
    }
    free(pending);
    return 1;
}

}  // namespace

Scene3D *scn_Create(void) { return (Scene3D *)calloc(1, sizeof(Scene3D)); }

void scn_FreeTrack(KeyTrack *track) {
    free(track->keys);
    track->keys = nullptr;
    track->count = 0;
}

int scn_Prepare(Scene3D *scene) {
    scene->faceTotal = 0;
    for (int i = 0; i < scene->cameraCount; i++) {
        trk_Prepare(&scene->cameras[i].target, TRK_POSITION);
        trk_Prepare(&scene->cameras[i].position, TRK_POSITION);
    }
    for (int i = 0; i < scene->meshCount; i++) {
        PrepareMesh(&scene->meshes[i]);
        // The sum sizes the renderer's draw buffer, which then has room for all faces at once.
        scene->faceTotal += scene->meshes[i].faceCount;
    }
    return BuildHierarchy(scene);
}

void scn_Free(Scene3D *scene) {
    if (!scene) return;
    // The reader sets the counts before it allocates the arrays, so after a failed read a count
    // can be positive while its array is nullptr.
    for (int i = 0; i < scene->meshCount && scene->meshes; i++) {
        SceneMesh &m = scene->meshes[i];
        free(m.vertices);
        free(m.faces);
        scn_FreeTrack(&m.position);
        scn_FreeTrack(&m.rotation);
    }
    free(scene->meshes);
    for (int i = 0; i < scene->cameraCount && scene->cameras; i++) {
        scn_FreeTrack(&scene->cameras[i].target);
        scn_FreeTrack(&scene->cameras[i].position);
    }
    free(scene->cameras);
    free(scene->materials);
    free(scene->nodes);
    free(scene->walk);
    free(scene);
}
