/*
 * Fetches the images a numbered pixel operation needs, clips the work to the rectangle they share
 * and has mix_Apply change in's pixels in place. The tables describe each parameter once, and the
 * constructor looks the inputs up through those same rows. On a request op comes first, because
 * mix_Uses turns it into the set of other inputs worth asking; the strength comes last. The only
 * state written between requests is warnedPasses.
 */
#include "streams/mixer.h"

#include "base/number.h"
#include "graph/failure.h"
#include "graph/inputs.h"
#include "streams/mixer_ops.h"

static_assert(MIX_MAX_PASSES == 64, "the int row names the ceiling");
static const ParamChoice mixerOps[] = {
    {0, "in"}, {1, "tex"}, {2, "copy"}, {3, "add"}, {4, "blend"}, {5, "over"}, {6, "multiply"}, {7, "clear"},
    {8, "masked add"}, {9, "masked blend"}, {10, "vertical smoothing"}, {11, "horizontal smoothing"}, {12, "invert"},
    {13, "bump mapping"}, {14, "mosaic"}, {17, "subtract"}, {21, "four-neighbour smoothing"},
};
// Must keep the order of mixerRows: the constructor indexes the table with these names, so a row
// added or moved in one place only would tie an input to another's description.
enum { MIXER_ROW_IN, MIXER_ROW_TEX, MIXER_ROW_BUMP, MIXER_ROW_OP, MIXER_ROW_INT };  // the rows of mixerRows
static const ParamRow mixerRows[] = {
    {"in", PARAM_STREAM, "a blank canvas", "any stream", "the picture worked on, asked at the mixer's own size: the operation draws into it in place and hands it on, so a shared in (a texture) keeps the change"},
    {"tex", PARAM_STREAM, "a blank canvas", "any stream", "the second picture of the operations that combine two, asked at the mixer's size; only the part both cover is worked on"},
    {"bump", PARAM_STREAM, "a blank canvas", "any stream", "operation 13: the height map whose slopes displace tex"},
    {"op", PARAM_VALUE, "2", "0-14, 17, 21", "the operation, per pixel index: 0 in as it is; 1 tex as it is (in is not asked); 2 copy tex; 3 add in + tex int/256, stopping at 255; 4 blend tex + (in - tex) int/256 (int 0 all tex, 256 all in); 5 over: tex where it is not 0; 6 multiply in tex/256; 7 clear to 0; 8 masked add, the same as 3; 9 masked blend: 4 where tex is not 0; 10 vertical smoothing; 11 horizontal smoothing; 12 invert 255 - in; 13 bump mapping; 14 mosaic: blocks of int x int filled with the sum of their tex pixels, wrapping past 255; 17 subtract in - tex int/256, stopping at 0; 21 four-neighbour smoothing. With int in 0..256 only the mosaic wraps", {true, 0, 21, PAR_CHOICES(mixerOps)}},
    {"int", PARAM_VALUE, "0", "0..256; passes 0..64", "the strength: 0..256 for the mixing operations, passes for smoothing (more than 64 count as 64), the block size for mosaic", {true, 0, 256}},
};
const ParamTable Mixer::params = {
    "The pixel operator: combines in with tex (and bump), or filters in, by a numbered operation.",
    mixerRows, (int)(sizeof mixerRows / sizeof mixerRows[0])};

Mixer::Mixer(PlugInEntry *entry, PlugIn *next) : Stream(entry, next) {
    in = lst_Stream(entry, mixerRows[MIXER_ROW_IN]);
    tex = lst_Stream(entry, mixerRows[MIXER_ROW_TEX]);
    bump = lst_Stream(entry, mixerRows[MIXER_ROW_BUMP]);
    op = lst_Value(entry, mixerRows[MIXER_ROW_OP]);
    strength = lst_Value(entry, mixerRows[MIXER_ROW_INT]);
}

static int Smaller(int a, int b) { return a < b ? a : b; }

IndexedImage *Mixer::GetStream(int width, int height) {
    int code = num_Trunc(plg_Value(op));
    int uses = mix_Uses(code);
    if (uses < 0) plg_Fail(this, "unknown operation request");
    // Leaves before in is asked, so nothing is drawn and tex's image goes on whole, at whatever
    // size it came.
    if (code == MIX_TEX) return plg_Stream(this, tex, width, height);
    // A null t can mean that the operation does not use tex or that tex gave no image; the later
    // test against uses tells the two apart.
    IndexedImage *t = (uses & MIX_USES_TEX) ? plg_Stream(this, tex, width, height) : nullptr;
    IndexedImage *i = plg_Stream(this, in, width, height);
    IndexedImage *b = (uses & MIX_USES_BUMP) ? plg_Stream(this, bump, width, height) : nullptr;
    int k = (uses & MIX_USES_INT) ? num_Trunc(plg_Value(strength)) : 0;
    // mix_Apply caps the passes as well, but only here is the requested number still known for the
    // warning: 200 is reported once per mixer and run as 64.
    if (mix_IsSmoothing(code) && k > MIX_MAX_PASSES) {
        // Passes past the ceiling would only make a frame late, or the start-up hang.
        if (!warnedPasses) err_Warn(entry, "mixer: int=%d passes of operation %d; %d are used", k, code, MIX_MAX_PASSES);
        warnedPasses = true;
        k = MIX_MAX_PASSES;
    }
    if (code == MIX_IN || !i) return i;
    // Without a picture the operation needs, in passes through unchanged.
    if (((uses & MIX_USES_TEX) && !t) || ((uses & MIX_USES_BUMP) && !b)) return i;
    // Images of another size than asked for are worked on where they all overlap.
    int w = Smaller(width, i->width), h = Smaller(height, i->height);
    // Asked for 320x200 with a tex of 256x256, the work covers 256x200 and in keeps its columns
    // from 256 on.
    if (t) w = Smaller(w, t->width), h = Smaller(h, t->height);
    if (b) w = Smaller(w, b->width), h = Smaller(h, b->height);
    MixPlane none = {nullptr, 0};
    // The strides are the full image widths, not the clipped w, so each row starts at the right
    // pixel.
    mix_Apply(code, {i->pixels, i->width}, t ? MixPlane{t->pixels, t->width} : none,
              b ? MixPlane{b->pixels, b->width} : none, w, h, k);
    return i;
}
