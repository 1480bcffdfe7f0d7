// The rotozoom's sampling: every pixel of a destination picture takes the source pixel under
// it once the source is turned and scaled about a centre. Beyond the source's edges the picture
// repeats (tiled) or its edge pixels go on (clamped).
//
// Destination pixel (X, Y) reads source pixel (floor u, floor v), where, with a = 2 pi turns
// and (p, q) = (X + 0.5 - centreX, Y + 0.5 - centreY) its centre's place from the centre,
//     u = centreX + shiftX + ( p cos a + q sin a) / zoom
//     v = centreY + shiftY + (-p sin a + q cos a) / zoom
// On a picture whose y goes down, a positive angle turns it clockwise; a negative zoom turns it
// half round more. Positions are 16.16 fixed point, stepped across each row (u += du, v += dv)
// from a start worked out afresh for every row, so a row's last pixel is off by at most
// (width + 1) / 2^17 pixels, and not at all when the angle is a whole number of quarter turns
// and the zoom a power of two.
#pragma once
#include <cstdint>

enum RozEdge { ROZ_TILED = 0, ROZ_CLAMPED = 1, ROZ_EDGES };

struct RozView {
    double turns = 0;    // 1 is a whole turn
    double zoom = 1;     // 2 shows the picture twice as large
    double centreX = 0;  // the point turned about, in destination pixels
    double centreY = 0;
    double shiftX = 0;  // the source point at the centre, less the centre, in source pixels
    double shiftY = 0;
};

// Which way each row goes, for tests and the benchmark: the fastest the sizes and the build
// allow, or the plain per-pixel steps alone.
enum RozForm { ROZ_FORM_PLAIN = 0, ROZ_FORM_BEST = 1 };

// Fills the dw x dh destination (rows dw bytes apart) from the sw x sh source (rows sw bytes
// apart). Any view is safe: NaN, infinite and huge numbers give some picture, never a read
// outside the source; positions farther than 2^31 pixels are held there. An empty source gives
// a destination of 0s. Returns 1, or 0 for an unknown edge.
int roz_Apply(const uint8_t *source, int sw, int sh, uint8_t *destination, int dw, int dh, const RozView &view,
              int edge, RozForm form = ROZ_FORM_BEST);
