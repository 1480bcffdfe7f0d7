// A key track of the scene: the keys of an object's or a camera's position or rotation, as the
// 3DS reader fills them and the keyframe module prepares and evaluates them.
#pragma once
#include <cstdint>

#include "intro3d/matrix.h"

// One key of either kind of track. Rotation keys: quaternion value, incoming and outgoing
// control quaternions, spin. Position keys: the position in x, y, z of value (w = 0) and the
// incoming and outgoing tangents in x, y, z of the controls.
struct KeyFrame {
    Quat value;
    Quat inControl;
    Quat outControl;
    float spinAngle;
    float spinAxis[3];
    float frame;
};

struct KeyTrack {
    KeyFrame *keys;  // owned
    int32_t count;
    int32_t loop[2];  // the track loops when either is non-zero
};
