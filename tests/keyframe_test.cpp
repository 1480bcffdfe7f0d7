// Keyframe tracks: Hermite positions, looping, quaternion splines with the spin rule, and the
// first rotation key moved into the base matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "intro3d/keyframe.h"
#include "intro3d/scene.h"

namespace {

const float kPi = 3.14159265358979323846f;

struct TrackBuilder {
    std::vector<KeyFrame> keys;
    KeyTrack track{};
    TrackBuilder &Pos(float frame, float x, float y, float z) {
        KeyFrame k{};
        k.frame = frame;
        k.value = Quat{0, x, y, z};
        keys.push_back(k);
        return *this;
    }
    // A rotation key as the reader makes it from a file angle and axis (already swapped).
    TrackBuilder &Rot(float frame, float angle, float ax, float ay, float az) {
        KeyFrame k{};
        k.frame = frame;
        float a = -angle, s = std::sin(a / 2);
        k.spinAngle = a;
        k.spinAxis[0] = ax, k.spinAxis[1] = ay, k.spinAxis[2] = az;
        k.value = Quat{std::cos(a / 2), s * ax, s * ay, s * az};
        keys.push_back(k);
        return *this;
    }
    KeyTrack *Prepared(TrackKind kind) {
        track.keys = keys.data();
        track.count = (int)keys.size();
        track.loop[0] = track.loop[1] = 1;
        trk_Prepare(&track, kind);
        return &track;
    }
};

void ExpectMatrix(const float a[3][3], const float b[3][3], float tolerance) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_NEAR(a[i][j], b[i][j], tolerance) << i << "," << j;
}

TEST(TdsKeyframeTest, PositionsAtChosenTimes) {
    struct Case {
        const char *why;
        std::vector<float> frames;  // keys at these frames with x = 10 * index^2
        float time;
        float expectX;
    } cases[] = {
        {"midpoint of two keys", {0, 10}, 5, 5},
        {"loops: 45 is 15", {0, 30}, 45, 5},
        {"loops: the end frame is the first", {0, 30}, 30, 0},
        {"negative time loops with fmod's sign, then clamps to the first key", {0, 30}, -5, 0},
        {"a single key everywhere", {7}, 123, 0},
        {"three keys pass through the middle one", {0, 10, 20}, 10, 10},
        {"three keys pass through the last one", {0, 10, 20}, 20 - 1e-4f, 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TrackBuilder b;
        for (size_t i = 0; i < c.frames.size(); i++) b.Pos(c.frames[i], 10.0f * i * i, 1, 2);
        float p[3];
        trk_Eval(b.Prepared(TRK_POSITION), c.time, p, nullptr);
        EXPECT_NEAR(p[0], c.expectX, 1e-3f);
        EXPECT_NEAR(p[1], 1.0f, 1e-5f);
    }
    // Exactly the midpoint, not merely close to it.
    TrackBuilder b;
    float p[3];
    trk_Eval(b.Pos(0, 2, 4, 6).Pos(10, 4, 8, 10).Prepared(TRK_POSITION), 5, p, nullptr);
    EXPECT_EQ(p[0], 3.0f);
    EXPECT_EQ(p[1], 6.0f);
    EXPECT_EQ(p[2], 8.0f);
}

TEST(TdsKeyframeTest, EmptyTracksGiveTheOriginAndTheIdentity) {
    KeyTrack empty{};
    float p[3] = {9, 9, 9}, r[3][3];
    trk_Eval(&empty, 12, p, r);
    const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[2], 0.0f);
    ExpectMatrix(r, identity, 0);
    // The all-zero quaternion is the identity too (s = 1), not a division by zero.
    qua_ToMatrix(Quat{0, 0, 0, 0}, r);
    ExpectMatrix(r, identity, 0);
}

TEST(TdsKeyframeTest, SpinRuleChoosesTheSlerp) {
    // Key 1 read with angle 5/2 pi (spin -5/2 pi): k = -1, remainder -pi/2, slerp with the sign
    // flip taken one extra half turn the other way; with 3/2 pi: k = 0, remainder 3/2 pi > pi,
    // slerp without the flip the long way. Halfway, both land on a quarter-and-a-half turn.
    struct Case {
        const char *why;
        float angle;
        Quat halfway;
    } cases[] = {
        {"5/2 pi", 2.5f * kPi, Quat{std::cos(3 * kPi / 8), 0, 0, std::sin(3 * kPi / 8)}},
        {"3/2 pi", 1.5f * kPi, Quat{std::cos(3 * kPi / 8), 0, 0, -std::sin(3 * kPi / 8)}},
        {"1/2 pi, the plain short way", 0.5f * kPi, Quat{std::cos(kPi / 8), 0, 0, -std::sin(kPi / 8)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TrackBuilder b;
        KeyTrack *t = b.Rot(0, 0, 0, 0, 1).Rot(10, c.angle, 0, 0, 1).Prepared(TRK_ROTATION);
        EXPECT_EQ(t->keys[1].spinAngle, -c.angle);  // two keys keep their spin
        float r[3][3], expect[3][3];
        trk_Eval(t, 5, nullptr, r);
        qua_ToMatrix(c.halfway, expect);
        ExpectMatrix(r, expect, 1e-5f);
    }
}

TEST(TdsKeyframeTest, RotationKeysAccumulateAndPassThroughTheirValues) {
    // Three relative quarter turns about one axis: the keys hold 1/4, 2/4 and 3/4 turns.
    TrackBuilder b;
    KeyTrack *t = b.Rot(0, kPi / 2, 0, 1, 0).Rot(10, kPi / 2, 0, 1, 0).Rot(20, kPi / 2, 0, 1, 0)
                      .Prepared(TRK_ROTATION);
    for (int i = 0; i < 3; i++) EXPECT_EQ(t->keys[i].spinAngle, 0.0f);
    struct Case {
        float time;
        float turns;  // quarter turns
    } cases[] = {{0, 1}, {10, 2}, {20 - 1e-3f, 3}, {5, 1.5f}, {15, 2.5f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        float r[3][3], expect[3][3];
        trk_Eval(t, c.time, nullptr, r);
        float half = -c.turns * kPi / 4;
        qua_ToMatrix(Quat{std::cos(half), 0, std::sin(half), 0}, expect);
        ExpectMatrix(r, expect, 2e-3f);
    }
}

TEST(TdsKeyframeTest, FirstRotationKeyMovesIntoTheBaseMatrix) {
    Scene3D *scene = scn_Create();
    scene->meshCount = 1;
    scene->meshes = (SceneMesh *)calloc(1, sizeof(SceneMesh));
    SceneMesh &m = scene->meshes[0];
    mat_Identity(&m.base);
    m.parentId = SCN_TOP_PARENT;
    m.rotation.count = 2;
    m.rotation.keys = (KeyFrame *)calloc(2, sizeof(KeyFrame));
    m.rotation.loop[0] = m.rotation.loop[1] = 1;
    float h = -kPi / 4;  // a quarter turn about z as read from the file
    m.rotation.keys[0].value = Quat{std::cos(h), 0, 0, std::sin(h)};
    m.rotation.keys[0].spinAngle = -kPi / 2;
    m.rotation.keys[1].value = Quat{1, 0, 0, 0};
    m.rotation.keys[1].frame = 10;
    ASSERT_EQ(scn_Prepare(scene), 1);

    const KeyFrame &k0 = m.rotation.keys[0];
    EXPECT_EQ(k0.value.w, 1.0f);
    EXPECT_EQ(k0.value.z, 0.0f);
    EXPECT_EQ(k0.spinAngle, 0.0f);
    float r[3][3], r0[3][3];
    const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    trk_Eval(&m.rotation, 0, nullptr, r);
    ExpectMatrix(r, identity, 1e-6f);
    qua_ToMatrix(Quat{std::cos(h), 0, 0, std::sin(h)}, r0);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) EXPECT_NEAR(m.base.m[i][j], r0[j][i], 1e-6f);
        EXPECT_EQ(m.base.m[3][i], 0.0f);
        EXPECT_EQ(m.base.m[i][3], 0.0f);
    }
    EXPECT_EQ(m.base.m[3][3], 1.0f);
    EXPECT_EQ(scene->hierarchy->mesh, &m);
    scn_Free(scene);
}

TEST(TdsKeyframeTest, SiblingsAtTheTopKeepArrayOrder) {
    Scene3D *scene = scn_Create();
    scene->meshCount = 3;
    scene->meshes = (SceneMesh *)calloc(3, sizeof(SceneMesh));
    int32_t parents[3] = {5, SCN_TOP_PARENT, SCN_TOP_PARENT};
    for (int i = 0; i < 3; i++) {
        scene->meshes[i].parentId = parents[i];
        scene->meshes[i].nodeId = 7 + i;
        mat_Identity(&scene->meshes[i].base);
    }
    ASSERT_EQ(scn_Prepare(scene), 1);
    ASSERT_NE(scene->hierarchy, nullptr);
    EXPECT_EQ(scene->hierarchy->mesh, &scene->meshes[1]);
    ASSERT_NE(scene->hierarchy->nextSibling, nullptr);
    EXPECT_EQ(scene->hierarchy->nextSibling->mesh, &scene->meshes[2]);
    EXPECT_EQ(scene->meshes[0].parentId, 5);  // unreachable: left out of the tree
    scn_Free(scene);
}

}  // namespace
