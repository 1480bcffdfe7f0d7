/*
 * Copies one stream's picture into another's with each half rotated cyclically by its own offset.
 * The constructor finds the parameters through a table whose rows also serve as their
 * documentation. On each request both pictures are asked at the requested size, the offsets are
 * read afresh, and shf_Apply writes straight into in's image, which is then returned, so no
 * picture is allocated here.
 */
#include "streams/shift.h"

#include "base/number.h"
#include "graph/inputs.h"
#include "streams/shift_ops.h"

static const ParamChoice shiftTypes[] = {{0, "rows"}, {1, "columns"}};
// Used as indexes into shiftRows, so both must keep the same order; a row inserted in only one of
// them makes the constructor look up the wrong parameter.
enum {  // the rows of shiftRows
    SHIFT_ROW_IN, SHIFT_ROW_TEX, SHIFT_ROW_TYPE, SHIFT_ROW_X1, SHIFT_ROW_Y1, SHIFT_ROW_X2, SHIFT_ROW_Y2,
};
static const ParamRow shiftRows[] = {
    {"in", PARAM_STREAM, "a blank canvas", "any stream", "the picture written into in place, asked at the shift's own size"},
    {"tex", PARAM_STREAM, "a blank canvas", "any stream", "the picture scrolled, asked at the shift's own size"},
    {"type", PARAM_VALUE, "0", "0 or other", "0 rows: the upper half moved by x1, the lower by x2; other: columns, the left half by y1, the right by y2", {true, 0, 1, PAR_CHOICES(shiftTypes)}},
    {"x1", PARAM_VALUE, "0", "pixels, wrapping", "type 0: how far the upper rows move left"},
    {"y1", PARAM_VALUE, "0", "pixels, wrapping", "other types: how far the left columns move up"},
    {"x2", PARAM_VALUE, "0", "pixels, wrapping", "type 0: how far the lower rows move left"},
    {"y2", PARAM_VALUE, "0", "pixels, wrapping", "other types: how far the right columns move up"},
};
const ParamTable Shift::params = {
    "Split scrolling: tex copied into in with its two halves moved by their own offsets.",
    shiftRows, (int)(sizeof shiftRows / sizeof shiftRows[0])};

Shift::Shift(PlugInEntry *entry, PlugIn *next) : Stream(entry, next) {
    in = lst_Stream(entry, shiftRows[SHIFT_ROW_IN]);
    tex = lst_Stream(entry, shiftRows[SHIFT_ROW_TEX]);
    type = lst_Value(entry, shiftRows[SHIFT_ROW_TYPE]);
    x1 = lst_Value(entry, shiftRows[SHIFT_ROW_X1]);
    y1 = lst_Value(entry, shiftRows[SHIFT_ROW_Y1]);
    x2 = lst_Value(entry, shiftRows[SHIFT_ROW_X2]);
    y2 = lst_Value(entry, shiftRows[SHIFT_ROW_Y2]);
}

IndexedImage *Shift::GetStream(int width, int height) {
    IndexedImage *i = plg_Stream(this, in, width, height);
    IndexedImage *t = plg_Stream(this, tex, width, height);
    // The values are evaluated before the image check, so they are asked even when a stream gives
    // no image.
    int kind = num_Trunc(plg_Value(type));
    int a1 = num_Trunc(plg_Value(x1));
    int a2 = num_Trunc(plg_Value(x2));
    int b1 = num_Trunc(plg_Value(y1));
    int b2 = num_Trunc(plg_Value(y2));
    // Without tex, in's picture passes through unshifted; without in, the result is null.
    if (!i || !t) return i;
    // A width or height of 0 has nothing to rotate (and no modulo).
    shf_Apply(kind, i->pixels, (size_t)i->width * i->height, t->pixels, (size_t)t->width * t->height,
              width, height, a1, a2, b1, b2);
    return i;
}
