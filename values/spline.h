// Curves through control values, prepared once and sampled at any position: a natural cubic
// spline (type 0), a closed cubic spline (1), a polyline (2) and a closed polygon (3).
//
// The closed cubic spline is a natural spline through the values with two margin values before
// them and three after, so it passes through y[(k - 1) mod num] at every whole position k.
#pragma once

#include <cstdint>

enum SplineType {
    SPL_NATURAL = 0,
    SPL_CLOSED = 1,
    SPL_POLYLINE = 2,
    SPL_POLYGON = 3
};

enum {
    SPL_CLOSED_MARGIN = 5,    // places added around the values of a closed spline
    SPL_MAX_POINTS = 1 << 16  // control values a table may hold
};

struct SplineTable {
    int32_t count;  // cubic: segments (points - 1); linear: control values
    // Cubic: segment k is a[k] + b[k] f + c[k] f^2 + d[k] f^3 for f in 0..1, one entry per point.
    // Linear: a holds the values and b the steps to the next value (the last one back to the
    // first); c and d are null.
    float *a;
    float *b;
    float *c;
    float *d;
};

// Builds the table from num control values written in text (items separated by single blanks;
// an item that is no number is 0, missing items are 0, extra items are ignored). nullptr when
// num is outside 2 to SPL_MAX_POINTS (3 for the cubic types) or the memory cannot be had.
SplineTable *spl_Build(int num, int type, const char *text);
float spl_Eval(const SplineTable *table, int type, float x);
void spl_Free(SplineTable *table, int type);
