// The Mixer's numbered pixel operations on 8-bit palette-index blocks.
//
// Every operation writes into the in plane directly, with no temporary image. Planes address
// pixel (x, y) as pixels[x + y * stride]; the Mixer passes stride == w for images of the size
// it asked for, and the common top-left rectangle of images of other sizes. The smoothing
// operations read up to two bytes past the last row they touch (the image blocks' slack).
// SSE2 paths where the compiler gives us x86-64 (with AVX2 and AVX-512 forms of the widest
// loops where the processor has them, see mix_LimitForms), a plain loop otherwise; all give
// identical bytes.
#pragma once
#include <cstdint>

#include "streams/mix_plane.h"

enum MixOp {
    MIX_IN = 0,             // in's image unchanged
    MIX_TEX = 1,            // tex's image unchanged
    MIX_COPY = 2,           // I = T
    MIX_ADD = 3,            // I = I + ((T * k) >> 8), clamped at 255
    MIX_BLEND = 4,          // I = T + (((I - T) * k) >> 8)
    MIX_OVER = 5,           // I = T where T != 0
    MIX_MULTIPLY = 6,       // I = (I * T) >> 8
    MIX_CLEAR = 7,          // I = 0
    MIX_ADD_MASKED = 8,     // MIX_ADD where T != 0
    MIX_BLEND_MASKED = 9,   // MIX_BLEND where T != 0
    MIX_SMOOTH_V = 10,      // vertical smoothing, k passes
    MIX_SMOOTH_H = 11,      // horizontal smoothing, k passes
    MIX_INVERT = 12,        // I = 255 - I
    MIX_BUMP = 13,          // I = (I * T(displaced by bump)) >> 8
    MIX_MOSAIC = 14,        // block sums of T, block size max(1, k)
    MIX_SUBTRACT = 17,      // I = I - ((T * k) >> 8), clamped at 0
    MIX_SMOOTH_4 = 21,      // four-neighbour smoothing, k passes
};


// Which inputs an operation reads; -1 for an operation number outside the table.
enum { MIX_USES_IN = 1, MIX_USES_TEX = 2, MIX_USES_BUMP = 4, MIX_USES_INT = 8 };
int mix_Uses(int op);

// Applies op over w x h pixels of in (tex and bump as the operation needs them; their
// pixels may be null otherwise). Returns 1, or 0 for an unknown operation. Operations 0 and 1
// leave every plane as it is.
int mix_Apply(int op, MixPlane in, MixPlane tex, MixPlane bump, int w, int h, int k);

// The most passes the smoothing operations (10, 11, 21) take; mix_Apply uses no more. At 640 x
// 480 the slowest of them, 21, takes about 0.3 ms a pass on this project's 2-core test machine,
// so 64 still fit a frame; the picture is a wide blur by then.
enum { MIX_MAX_PASSES = 64 };
// Whether op is one of the smoothing operations, whose k counts passes.
bool mix_IsSmoothing(int op);

// The instruction-set forms the Mixer chooses at run time: the AVX2 forms of the row
// operations and smoothing passes, bump mapping's AVX2 and AVX-512 forms, and bump mapping's
// SSE2 form (below it, a plain loop). mix_LimitForms keeps the choice at or under a level; the
// rest of the Mixer is built for SSE2 (where built for x86-64) and runs that at every limit.
// By default the choice is the best the processor has; tests and benchmarks limit it to hold
// each form against the others. Returns the limit in force: the one asked for, capped to what
// the processor has, or the best for MIX_LEVEL_BEST.
enum { MIX_LEVEL_PLAIN = 0, MIX_LEVEL_SSE2 = 1, MIX_LEVEL_AVX2 = 2, MIX_LEVEL_AVX512 = 3, MIX_LEVEL_BEST = -1 };
int mix_LimitForms(int level);
