// The 3D intro: a 3D Studio scene drawn into a 640 x 480 8-bit frame.
#pragma once
#include <cstdint>

enum { R3D_SLOTS = 4 };

// Reads and prepares the scene entry into the slot; the first three materials get the three
// 256 x 256 textures; frame is the 640 x 480 pixel block drawn into. 1 on success, 0 when the
// scene cannot be read or cannot be drawn (no camera, fewer than three materials).
int r3d_Load(int slot, const char *name, uint8_t *texture0, uint8_t *texture1,
             uint8_t *texture2, uint8_t *frame);
// Draws the slot's scene at time (in keyframes).
void r3d_Render(int slot, float time);
void r3d_Free(int slot);
// Why the last r3d_Load failed (for the caller's message), "" after a success.
const char *r3d_Failure(void);
