/*
 * Writes a picture and its mirror images over the picture of another stream. GetStream has
 * mir_TexSize turn the level into the size to ask tex for, fetches both pictures, and lets
 * mir_Apply write into in's pixels, which it then returns.
 */
#include "streams/mirror.h"

#include "base/number.h"
#include "graph/inputs.h"
#include "streams/mirror_ops.h"

static const ParamChoice mirrorLevels[] = {
    {0, "top half mirrored below"}, {1, "left half mirrored right"}, {2, "a quarter into all four"},
    {3, "turned upside down"},
};
enum { MIRROR_ROW_IN, MIRROR_ROW_TEX, MIRROR_ROW_LEVEL };  // the rows of mirrorRows
static const ParamRow mirrorRows[] = {
    {"in", PARAM_STREAM, "a blank canvas", "any stream", "the picture written over in place, asked at the mirror's own size"},
    {"tex", PARAM_STREAM, "a blank canvas", "any stream", "the part to mirror, asked at the size the level needs: level 0 full width, half height; 1 half width, full height; 2 half of each; 3 the whole size"},
    {"level", PARAM_VALUE, "2", "0..3", "0 top half mirrored below, 1 left half mirrored right, 2 a quarter into all four, 3 turned upside down", {true, 0, 3, PAR_CHOICES(mirrorLevels)}},
};
const ParamTable Mirror::params = {
    "Symmetry: part of tex's picture written over in's with its mirror images.",
    mirrorRows, (int)(sizeof mirrorRows / sizeof mirrorRows[0])};

Mirror::Mirror(PlugInEntry *entry, PlugIn *next) : Stream(entry, next) {
    in = lst_Stream(entry, mirrorRows[MIRROR_ROW_IN]);
    tex = lst_Stream(entry, mirrorRows[MIRROR_ROW_TEX]);
    level = lst_Value(entry, mirrorRows[MIRROR_ROW_LEVEL]);
}

IndexedImage *Mirror::GetStream(int width, int height) {
    int l = num_Trunc(plg_Value(level));
    int texWidth, texHeight;
    // An unknown level leaves both sizes unset, so it has to be refused before tex is asked.
    if (!mir_TexSize(l, width, height, &texWidth, &texHeight)) plg_Fail(this, "unknown level request");
    IndexedImage *t = plg_Stream(this, tex, texWidth, texHeight);
    IndexedImage *i = plg_Stream(this, in, width, height);
    if (!i || !t) return i;
    // The real block sizes go along with the requested size, since either picture may be smaller
    // than asked; the copies skip whatever falls outside.
    mir_Apply(l, i->pixels, (size_t)i->width * i->height, t->pixels, (size_t)t->width * t->height,
              width, height);
    return i;
}
