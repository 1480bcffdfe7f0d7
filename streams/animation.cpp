// Loading animations from the archive. A short file, a missing layer picture or one of more
// than one channel makes the whole load fail; nothing past the file's end is used.
#include "streams/animation.h"

#include <cstdio>
#include <cstring>

#include "base/archive.h"

enum { ANI_PICTURE_NAME_SIZE = ANI_NAME_SIZE + 5 };  // the name field, ".png" and a NUL

namespace {

bool ReadBytes(FILE *f, void *to, size_t n) { return fread(to, 1, n, f) == n; }

unsigned U16(const uint8_t *p) { return p[0] | (unsigned)p[1] << 8; }

bool ReadFloats(FILE *f, float *to, int n) {
    uint8_t b[4];
    for (int i = 0; i < n; i++) {
        if (!ReadBytes(f, b, 4)) return false;
        uint32_t bits = b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
        memcpy(&to[i], &bits, 4);
    }
    return true;
}

void FreeLayer(AnimLayer *layer) {
    if (!layer) return;
    png_FreeRows(layer->picture);
    delete[] layer->hidden;
    delete[] layer->x;
    delete[] layer->y;
    delete[] layer->angle;
    delete[] layer->dx;
    delete[] layer->dy;
    delete[] layer->dangle;
    delete layer;
}

// The picture centred on a square of side m + m / 2 (m its larger side), so that it stays
// inside the square whatever its rotation.
RowImage *SquareSprite(const RowImage *picture) {
    int m = picture->width > picture->height ? picture->width : picture->height;
    int side = m + m / 2;
    RowImage *sprite = png_CreateRows(side, side);
    if (!sprite) return nullptr;
    int left = (side - picture->width) / 2, top = (side - picture->height) / 2;
    for (int y = 0; y < picture->height; y++)
        memcpy(sprite->row[top + y] + left, picture->row[y], (size_t)picture->width);
    return sprite;
}

AnimLayer *ReadLayer(FILE *f, int frames) {
    uint8_t head[ANI_LAYER_HEADER_SIZE];
    if (!ReadBytes(f, head, sizeof head)) return nullptr;
    // A name field without its zero byte is taken whole.
    char name[ANI_PICTURE_NAME_SIZE];
    memcpy(name, head, ANI_NAME_SIZE);
    name[ANI_NAME_SIZE] = '\0';
    strcat(name, ".png");
    RowImage *picture = png_LoadRows(name);
    if (!picture) return nullptr;
    RowImage *sprite = SquareSprite(picture);
    png_FreeRows(picture);
    if (!sprite) return nullptr;

    AnimLayer *layer = new AnimLayer();
    layer->startX = (int32_t)U16(head + ANI_START_X_AT);
    layer->startY = (int32_t)U16(head + ANI_START_Y_AT);
    layer->picture = sprite;
    layer->box = ani_SpriteBox(sprite);
    layer->hidden = new uint8_t[frames];
    layer->x = new float[frames];
    layer->y = new float[frames];
    layer->angle = new float[frames];
    layer->dx = new float[frames];
    layer->dy = new float[frames];
    layer->dangle = new float[frames];
    if (!ReadFloats(f, layer->x, frames) || !ReadFloats(f, layer->y, frames) ||
        !ReadFloats(f, layer->angle, frames) || !ReadBytes(f, layer->hidden, (size_t)frames)) {
        FreeLayer(layer);
        return nullptr;
    }
    return layer;
}

// Differences to the next frame; the last frame leads back to the first.
void Differences(const float *value, float *difference, int frames) {
    if (frames <= 0) return;
    for (int f = 0; f + 1 < frames; f++) difference[f] = value[f + 1] - value[f];
    difference[frames - 1] = value[0] - value[frames - 1];
}

}  // namespace

Animation *ani_Load(const char *name) {
    FILE *f = dat_Open(name);
    if (!f) return nullptr;
    uint8_t head[ANI_HEADER_SIZE];
    if (!ReadBytes(f, head, sizeof head)) {
        fclose(f);
        return nullptr;
    }
    Animation *animation = new Animation();
    animation->frames = (int32_t)U16(head + ANI_FRAMES_AT);
    animation->layers = (int32_t)U16(head + ANI_LAYERS_AT);
    animation->layer = new AnimLayer *[animation->layers > 0 ? animation->layers : 1]();
    for (int l = 1; l < animation->layers; l++) {
        animation->layer[l] = ReadLayer(f, animation->frames);
        if (!animation->layer[l]) {
            fclose(f);
            ani_Free(animation);
            return nullptr;
        }
    }
    fclose(f);
    for (int l = 1; l < animation->layers; l++) {
        AnimLayer *a = animation->layer[l];
        Differences(a->x, a->dx, animation->frames);
        Differences(a->y, a->dy, animation->frames);
        Differences(a->angle, a->dangle, animation->frames);
    }
    return animation;
}

void ani_Free(Animation *animation) {
    if (!animation) return;
    for (int l = 1; l < animation->layers; l++) FreeLayer(animation->layer[l]);
    delete[] animation->layer;
    delete animation;
}
