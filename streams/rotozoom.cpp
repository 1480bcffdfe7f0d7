#include "streams/rotozoom.h"

#include "base/number.h"
#include "graph/inputs.h"
#include "streams/rotozoom_ops.h"

static const ParamChoice rotozoomEdges[] = {{ROZ_TILED, "tiled"}, {ROZ_CLAMPED, "clamped"}};
enum {  // the rows of rotozoomRows
    ROTOZOOM_ROW_IN, ROTOZOOM_ROW_ANGLE, ROTOZOOM_ROW_ZOOM, ROTOZOOM_ROW_X, ROTOZOOM_ROW_Y,
    ROTOZOOM_ROW_DX, ROTOZOOM_ROW_DY, ROTOZOOM_ROW_EDGE,
};
static const ParamRow rotozoomRows[] = {
    {"in", PARAM_STREAM, "a blank canvas", "any stream", "the picture turned, asked at the rotozoom's own size; only read: the rotozoom draws into a picture of its own"},
    {"angle", PARAM_VALUE, "0", "turns", "how far the picture is turned clockwise: 0.25 a quarter turn, 1 a whole one"},
    {"zoom", PARAM_VALUE, "1", "any but 0", "how much larger the picture appears: 2 twice, 0.5 half; below 0 also turned half round"},
    {"x", PARAM_VALUE, "the middle", "pixels", "the centre it turns and scales about, from the left edge"},
    {"y", PARAM_VALUE, "the middle", "pixels", "the centre, from the top edge"},
    {"dx", PARAM_VALUE, "0", "pixels", "how far the picture slides left along its own turned rows"},
    {"dy", PARAM_VALUE, "0", "pixels", "how far it slides up along its own turned columns"},
    {"edge", PARAM_VALUE, "0", "0..1", "what lies beyond the picture's edges: 0 tiled, the picture again; 1 clamped, its edge pixels drawn on", {true, 0, 1, PAR_CHOICES(rotozoomEdges)}},
};
const ParamTable Rotozoom::params = {
    "A turned and scaled copy of in's picture, tiled or with its edges drawn on beyond them.",
    rotozoomRows, (int)(sizeof rotozoomRows / sizeof rotozoomRows[0])};

Rotozoom::Rotozoom(PlugInEntry *entry, PlugIn *next) : Stream(entry, next), picture(nullptr) {
    in = lst_Stream(entry, rotozoomRows[ROTOZOOM_ROW_IN]);
    angle = lst_Value(entry, rotozoomRows[ROTOZOOM_ROW_ANGLE]);
    zoom = lst_Value(entry, rotozoomRows[ROTOZOOM_ROW_ZOOM]);
    // Absent, the centre is the middle of the size asked for, known only then.
    x = lst_Input(entry, rotozoomRows[ROTOZOOM_ROW_X]);
    y = lst_Input(entry, rotozoomRows[ROTOZOOM_ROW_Y]);
    dx = lst_Value(entry, rotozoomRows[ROTOZOOM_ROW_DX]);
    dy = lst_Value(entry, rotozoomRows[ROTOZOOM_ROW_DY]);
    edge = lst_Value(entry, rotozoomRows[ROTOZOOM_ROW_EDGE]);
}

Rotozoom::~Rotozoom() { img_Destroy(picture); }

IndexedImage *Rotozoom::GetStream(int width, int height) {
    IndexedImage *source = plg_Stream(this, in, width, height);
    // Inputs may be stateful, so every one is asked on every call.
    int mode = num_Trunc(plg_Value(edge));
    RozView view;
    view.turns = plg_Value(angle);
    view.zoom = plg_Value(zoom);
    view.centreX = x ? plg_Value(x) : width / 2.0;
    view.centreY = y ? plg_Value(y) : height / 2.0;
    view.shiftX = plg_Value(dx);
    view.shiftY = plg_Value(dy);
    if (mode < 0 || mode >= ROZ_EDGES) plg_Fail(this, "unknown edge request");
    if (!picture || picture->width != width || picture->height != height) {
        img_Destroy(picture);
        picture = img_Create(width, height);
        if (!picture) return nullptr;
    }
    // in's chain may hand this very picture back: a window whose in is this rotozoom, read by
    // it, asks it again and pastes into what that inner request drew. A picture cannot be read
    // while it is written, so it stays as the inner request left it.
    if (source == picture) return picture;
    // No picture from in (a size it could not have) leaves 0s.
    roz_Apply(source ? source->pixels : nullptr, source ? source->width : 0, source ? source->height : 0,
              picture->pixels, width, height, view, mode);
    return picture;
}
