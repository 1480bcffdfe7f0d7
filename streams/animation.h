// Cut-out animations: sprite layers moved and rotated along per-frame key values, read from
// an archive entry laid out as streams/animation_layout.h describes.
// Depends on the archive (dat_Open) and the PNG reader (png_LoadRows).
#pragma once
#include <cstdint>

#include "base/image.h"
#include "png/png.h"
#include "streams/animation_layout.h"

// The smallest rectangle of a sprite that holds all its non-zero pixels: columns x0 .. x1 - 1,
// rows y0 .. y1 - 1 (x0 == x1 when there are none). Drawing walks only this part.
struct SpriteBox {
    int32_t x0, y0, x1, y1;
};
SpriteBox ani_SpriteBox(const RowImage *sprite);

struct AnimLayer {
    int32_t startX, startY;  // from the file, not used for drawing
    RowImage *picture;       // square sprite with a margin for rotation
    uint8_t *hidden;         // F flags
    float *x, *y, *angle;    // F values each
    float *dx, *dy, *dangle; // F differences each; the last leads back to frame 0
    SpriteBox box;           // of picture
};

struct Animation {
    int32_t frames;     // F
    int32_t layers;     // L; layer[0] is never used
    AnimLayer **layer;
};

// nullptr when the entry or a layer picture is missing, unreadable or multi-channel, or the
// file is short.
Animation *ani_Load(const char *name);
// Draws every visible layer at frame time t (clamped to 0 .. F - 0.01), offset by (ox, oy).
IndexedImage *ani_Draw(const Animation *animation, int ox, int oy, float t, IndexedImage *image);
// Draws the layer's sprite rotated by angle about its centre, (x, y) being the unrotated
// sprite's top-left corner; pixel value 0 is transparent.
void ani_DrawLayer(const Animation *animation, int layer, float angle, int x, int y, IndexedImage *image);
void ani_Free(Animation *animation);

// The sprite drawer on its own (ani_DrawLayer of one picture), walking the whole sprite or
// only box, a rectangle outside which every pixel is 0: the same picture either way.
void ani_DrawSprite(const RowImage *sprite, float angle, int x, int y, IndexedImage *image);
void ani_DrawSpriteIn(const RowImage *sprite, SpriteBox box, float angle, int x, int y, IndexedImage *image);
