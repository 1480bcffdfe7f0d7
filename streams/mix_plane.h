// One plane of 8-bit palette indices as the Mixer's operations address it: pixel (x, y) is
// pixels[x + y * stride]. Apart from the operations (streams/mixer_ops.h), so that the files that
// implement them can share their parts without including the operations' header back.
#pragma once
#include <cstdint>

struct MixPlane {
    uint8_t *pixels;
    int stride;
};
