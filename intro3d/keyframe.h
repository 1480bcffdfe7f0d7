// Keyframe tracks: preparation of tangents and control quaternions, and evaluation at a time
// in frames (Hermite positions, quaternion splines with the spin rule).
#pragma once
#include "intro3d/key_track.h"

enum TrackKind { TRK_POSITION, TRK_ROTATION };

void trk_Prepare(KeyTrack *track, TrackKind kind);
// Evaluates a position track into position[3] or a rotation track into rotation[3][3]; pass
// nullptr for the one not wanted. An empty track gives the origin or the identity.
void trk_Eval(const KeyTrack *track, float time, float *position, float rotation[3][3]);
