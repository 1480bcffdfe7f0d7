// Key track preparation and evaluation, all in 32-bit floats with zero tension, continuity
// and bias.
#include "intro3d/keyframe.h"

#include <cmath>

namespace {

// Turns raw keys into smooth motion in two stages. trk_Prepare rewrites the track in place,
// filling the tangents or control quaternions, and for longer rotation tracks the values too.
// trk_Eval then only reads the track: it wraps or clamps the time, finds the segment around it and
// blends the two end keys with the outgoing control of the first and the incoming control of the
// second. Preparation must therefore come before evaluation.
const float kPi = 3.14159265358979323846f;
const float kTwoPi = 6.28318530717958647692f;
const float kSlerpEpsilon = 1e-6f;

// Tangents of key i from the neighbour triple (prev, i, next).
void PositionTangents(KeyTrack *track, int prev, int i, int next) {
    KeyFrame *k = track->keys;
    float last = k[track->count - 1].frame;
    float tp = k[prev].frame, tc = k[i].frame, tn = k[next].frame;
    // Unwraps the frames of a loop's end keys so that they rise. With keys at 0, 10, 30 and 40,
    // key 0 has the triple 30, 0, 10, which becomes 30, 40, 50, so both shares are 0.5.
    if (tp > tc) {
        tc += last;
        tn += last;
    } else if (tc > tn) {
        tn += last;
    }
    float dx = k[next].value.x - k[prev].value.x;
    float dy = k[next].value.y - k[prev].value.y;
    float dz = k[next].value.z - k[prev].value.z;
    float in = (tc - tp) / (tn - tp);
    float out = (tn - tc) / (tn - tp);
    k[i].inControl = Quat{0.0f, dx * in, dy * in, dz * in};
    k[i].outControl = Quat{0.0f, dx * out, dy * out, dz * out};
}

void PreparePosition(KeyTrack *track) {
    int n = track->count;
    KeyFrame *k = track->keys;
    if (n <= 1) return;
    // With both tangents equal to the difference d, the Hermite sum reduces to a + u * d, a
    // straight line at constant speed.
    if (n == 2) {
        Quat d{0.0f, k[1].value.x - k[0].value.x, k[1].value.y - k[0].value.y, k[1].value.z - k[0].value.z};
        k[0].outControl = d;
        k[1].inControl = d;
        return;
    }
    for (int i = 1; i <= n - 2; i++) PositionTangents(track, i - 1, i, i + 1);
    // A loop's first and last keys are the same moment, so each takes n - 2 and 1 as neighbours.
    // Otherwise the end keys keep the controls they came with.
    if (track->loop[0]) {
        PositionTangents(track, n - 2, 0, 1);
        PositionTangents(track, n - 2, n - 1, 1);
    }
}

Quat Conjugate(Quat q) { return Quat{q.w, -q.x, -q.y, -q.z}; }

Quat Scale(Quat q, float s) { return Quat{q.w * s, q.x * s, q.y * s, q.z * s}; }

// The neighbour's normalised conjugate when it lies on the far side of q.
Quat NearSide(Quat neighbour, Quat q) {
    if (qua_Dot(neighbour, q) >= 0.0f) return neighbour;
    float length = std::sqrt(qua_Dot(neighbour, neighbour));
    if (length == 0.0f) length = 1.0f;
    return Scale(Conjugate(neighbour), 1.0f / length);
}

struct Vec3 {
    float x, y, z;
};

// Logarithm of the turn from q1 to q2.
Vec3 LogTurn(Quat q1, Quat q2) {
    // Dividing the conjugate by the squared length gives the inverse of q1; a zero quaternion
    // divides by 1 instead. The result is half the turn's angle along its axis: from the identity
    // to 90 degrees about z it is (0, 0, pi/4).
    float m = qua_Dot(q1, q1);
    if (m == 0.0f) m = 1.0f;
    Quat v = qua_Multiply(Scale(Conjugate(q1), 1.0f / m), q2);
    float c = qua_Dot(q1, q2);
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    float phi = c == 0.0f ? kPi / 2.0f : std::atan(length / c);
    if (length == 0.0f) return Vec3{v.x * phi, v.y * phi, v.z * phi};
    return Vec3{v.x * phi / length, v.y * phi / length, v.z * phi / length};
}

Quat Exp(Vec3 v) {
    float r = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector would divide 0 by 0 below; its exponential is the identity.
    if (r <= 0.0f) return Quat{std::cos(r), v.x, v.y, v.z};
    float s = std::sin(r) / r;
    return Quat{std::cos(r), v.x * s, v.y * s, v.z * s};
}

void RotationControls(KeyTrack *track, int i) {
    KeyFrame *k = track->keys;
    Quat q = k[i].value;
    Vec3 lp = LogTurn(NearSide(k[i - 1].value, q), q);
    Vec3 ln = LogTurn(q, NearSide(k[i + 1].value, q));
    float span = k[i + 1].frame - k[i - 1].frame;
    float g1 = 2.0f * (k[i].frame - k[i - 1].frame) / span;
    float g2 = 2.0f * (k[i + 1].frame - k[i].frame) / span;
    // Since g1 + g2 is 2, an equals -bn and ap equals bp, so both controls agree up to rounding.
    // Keys at 0, 10 and 40 weigh lp by 0.75 and ln by 0.25; at constant speed the turns are as 10
    // to 30, the terms cancel and the controls equal the key itself.
    float an = g2 / 2.0f - 1.0f, ap = g2 / 2.0f;
    float bp = 1.0f - g1 / 2.0f, bn = g1 / 2.0f;
    Vec3 a{(an * ln.x + ap * lp.x) / 2.0f, (an * ln.y + ap * lp.y) / 2.0f, (an * ln.z + ap * lp.z) / 2.0f};
    Vec3 b{(bp * lp.x - bn * ln.x) / 2.0f, (bp * lp.y - bn * ln.y) / 2.0f, (bp * lp.z - bn * ln.z) / 2.0f};
    k[i].inControl = qua_Multiply(q, Exp(a));
    k[i].outControl = qua_Multiply(q, Exp(b));
}

void PrepareRotation(KeyTrack *track) {
    int n = track->count;
    KeyFrame *k = track->keys;
    if (n <= 1) return;
    if (n >= 3) {
        // Each key holds a turn relative to the one before; the running product makes it absolute.
        // The order must be ascending, the controls below need the finished values, and a second
        // preparation would accumulate again.
        for (int i = 1; i < n; i++) k[i].value = qua_Multiply(k[i - 1].value, k[i].value);
        for (int i = 0; i < n; i++) {
            k[i].spinAngle = 0.0f;
            k[i].spinAxis[0] = k[i].spinAxis[1] = k[i].spinAxis[2] = 0.0f;
        }
        for (int i = 1; i <= n - 2; i++) RotationControls(track, i);
    }
    // End keys have a neighbour on one side only, so they act as their own controls. With two keys
    // the spline thus becomes a plain spherical interpolation.
    k[0].inControl = k[0].outControl = k[0].value;
    k[n - 1].inControl = k[n - 1].outControl = k[n - 1].value;
}

// Weights of the two ends of a spherical interpolation: theta from the dot product d, the
// near-equal test on m (|d|, or d after the sign flip); k extra half turns.
void SlerpWeights(float d, float m, float u, float k, float *c1, float *c2) {
    // Nearly equal quaternions would divide by a sine close to zero, so they blend linearly and
    // ignore k. The test also keeps a dot product rounded above 1 away from acos.
    if (1.0f - m >= kSlerpEpsilon) {
        float theta = std::acos(d);
        float phi = (theta + k * kPi) * u;
        float s = std::sin(theta);
        *c1 = std::sin(theta - phi) / s;
        *c2 = std::sin(phi) / s;
    } else {
        *c1 = 1.0f - u;
        *c2 = u;
    }
}

Quat Blend(Quat q1, float c1, Quat q2, float c2) {
    return Quat{c1 * q1.w + c2 * q2.w, c1 * q1.x + c2 * q2.x, c1 * q1.y + c2 * q2.y, c1 * q1.z + c2 * q2.z};
}

// Spherical interpolation taking the shorter way (sign flip on a negative dot product).
Quat Slerp(Quat q1, Quat q2, float u, float k) {
    float d = qua_Dot(q1, q2);
    float sign = 1.0f;
    if (d < 0.0f) {
        d = -d;
        sign = -1.0f;
    }
    float c1, c2;
    SlerpWeights(d, d, u, k, &c1, &c2);
    // Negating q2 through its weight leaves the rotation it stands for unchanged.
    return Blend(q1, c1, q2, c2 * sign);
}

// Spherical interpolation without the sign flip, for turns of more than half a revolution.
Quat SlerpLong(Quat q1, Quat q2, float u, float k) {
    float d = qua_Dot(q1, q2);
    float c1, c2;
    SlerpWeights(d, std::fabs(d), u, k, &c1, &c2);
    return Blend(q1, c1, q2, c2);
}

void Identity3(float r[3][3]) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) r[i][j] = i == j ? 1.0f : 0.0f;
}

void KeyValue(const KeyFrame &key, float *position, float rotation[3][3]) {
    if (position) {
        position[0] = key.value.x;
        position[1] = key.value.y;
        position[2] = key.value.z;
    }
    if (rotation) qua_ToMatrix(key.value, rotation);
}

}  // namespace

// Call once per track, after its keys and loop flags are filled in.
void trk_Prepare(KeyTrack *track, TrackKind kind) {
    if (!track->keys) return;
    if (kind == TRK_POSITION)
        PreparePosition(track);
    else
        PrepareRotation(track);
}

void trk_Eval(const KeyTrack *track, float time, float *position, float rotation[3][3]) {
    int n = track->keys ? track->count : 0;
    const KeyFrame *k = track->keys;
    if (n <= 0) {
        if (position) position[0] = position[1] = position[2] = 0.0f;
        if (rotation) Identity3(rotation);
        return;
    }
    // Must precede the wrap and the search: a single key has no period and no second end.
    if (n == 1) return KeyValue(k[0], position, rotation);
    float t = time;
    // fmod keeps the sign of the time, so with keys from 0 to 40, time 100 becomes 20, while -5
    // stays negative and holds the first key.
    if (track->loop[0] || track->loop[1]) t = std::fmod(t, k[n - 1].frame - k[0].frame) + k[0].frame;
    if (t < k[0].frame) return KeyValue(k[0], position, rotation);
    if (t > k[n - 1].frame) return KeyValue(k[n - 1], position, rotation);
    // Frames that do not increase (or a NaN time) find no segment; the last one stands in.
    int i = 0;
    while (i < n - 2 && !(t <= k[i + 1].frame)) i++;
    const KeyFrame &a = k[i], &b = k[i + 1];
    float u = (t - a.frame) / (b.frame - a.frame);
    if (position) {
        float u2 = u * u, u3 = u2 * u;
        // At u = 0 only h1 is 1 and at u = 1 only h2, the rest being 0, so the curve passes
        // through both keys.
        float h1 = 2.0f * u3 - 3.0f * u2 + 1.0f;
        float h2 = 3.0f * u2 - 2.0f * u3;
        float h3 = u3 - 2.0f * u2 + u;
        float h4 = u3 - u2;
        position[0] = h1 * a.value.x + h2 * b.value.x + h3 * a.outControl.x + h4 * b.inControl.x;
        position[1] = h1 * a.value.y + h2 * b.value.y + h3 * a.outControl.y + h4 * b.inControl.y;
        position[2] = h1 * a.value.z + h2 * b.value.z + h3 * a.outControl.z + h4 * b.inControl.z;
    }
    if (rotation) {
        float delta = b.spinAngle - a.spinAngle;
        float turns = delta / kTwoPi;
        // Rounds toward zero to count whole revolutions. A delta of 2.5 pi gives k2 = 1 and rest
        // pi/2, the short way; 1.5 pi gives 0 and rest 1.5 pi, the long way. Prepared tracks of
        // three or more keys have zero spin and take the short way.
        float k2 = delta <= 0.0f ? std::ceil(turns) : std::floor(turns);
        float rest = delta - k2 * kTwoPi;
        Quat p, q, r;
        // Zero at both ends and 0.5 in the middle, so the controls bend the path between the keys
        // without moving it off them.
        float blend = 2.0f * u * (1.0f - u);
        if (std::fabs(rest) <= kPi) {
            p = Slerp(a.value, b.value, u, k2);
            q = Slerp(a.outControl, b.inControl, u, k2);
            r = Slerp(p, q, blend, 0.0f);
        } else {
            p = SlerpLong(a.value, b.value, u, k2);
            q = SlerpLong(a.outControl, b.inControl, u, k2);
            r = SlerpLong(p, q, blend, 0.0f);
        }
        qua_ToMatrix(r, rotation);
    }
}
