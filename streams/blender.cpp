/*
 * Draws a cut-out animation over the picture of another stream. The constructor loads the
 * animation and looks up the input stream and the values by their rows in blenderRows, so the row
 * enum and that table must keep the same order. Each request gets the picture first, then the
 * frame and the position, and ani_Draw writes into that same picture.
 */
#include "streams/blender.h"

#include <cstring>
#include <memory>

#include "base/number.h"
#include "graph/failure.h"
#include "graph/inputs.h"
#include "graph/params.h"

enum { BLENDER_ROW_ANI, BLENDER_ROW_IN, BLENDER_ROW_FRAME, BLENDER_ROW_X, BLENDER_ROW_Y };  // blenderRows
static const ParamRow blenderRows[] = {
    {"ani", PARAM_FILE, "none (required)", "an animation entry", "the animation to draw; it names each sprite's picture without .png (land for land.png), and sprites are drawn at their own size in pixels, whatever size the blender is asked for"},
    {"in", PARAM_STREAM, "a blank canvas", "any stream", "the picture drawn over in place, asked at the blender's own size"},
    {"frame", PARAM_VALUE, "0", "0..frames; held at the ends", "the animation frame, fractions blending between keys"},
    {"x", PARAM_VALUE, "0", "pixels", "added to every sprite's x: a sprite's x and y place the top-left corner of its square, 1.5 times its larger side, with the picture in the middle"},
    {"y", PARAM_VALUE, "0", "pixels", "where the animation's origin goes, down"},
};
const ParamTable Blender::params = {
    "A cut-out animation drawn over in's picture, at a frame and position the values choose.",
    blenderRows, (int)(sizeof blenderRows / sizeof blenderRows[0])};

enum { BLENDER_NAME_SIZE = 256 };

Blender::Blender(PlugInEntry *entry, PlugIn *next) : Stream(entry, next), animation(nullptr) {
    char name[BLENDER_NAME_SIZE];
    // An entry name longer than 255 bytes is cut, and strncpy then writes no terminator.
    strncpy(name, lst_String(entry, blenderRows[BLENDER_ROW_ANI]), sizeof name - 1);
    name[sizeof name - 1] = '\0';
    // Held here until the inputs are found, so a script error there does not lose it.
    std::unique_ptr<Animation, void (*)(Animation *)> loaded(ani_Load(name), ani_Free);
    if (!loaded) lst_Fatal(entry, "animation %s not found", name);
    in = lst_Stream(entry, blenderRows[BLENDER_ROW_IN]);
    frame = lst_Value(entry, blenderRows[BLENDER_ROW_FRAME]);
    x = lst_Value(entry, blenderRows[BLENDER_ROW_X]);
    y = lst_Value(entry, blenderRows[BLENDER_ROW_Y]);
    // Last, because the destructor does not run for an object whose constructor throws.
    animation = loaded.release();
}

Blender::~Blender() { ani_Free(animation); }

IndexedImage *Blender::GetStream(int width, int height) {
    IndexedImage *image = plg_Stream(this, in, width, height);
    // Needs no clamping here: ani_Draw holds it to 0..F - 0.01, so with 10 frames a value of 12
    // draws key 9 plus 0.99 of its step.
    float t = plg_Value(frame);
    int oy = num_Trunc(plg_Value(y));
    int ox = num_Trunc(plg_Value(x));
    return ani_Draw(animation, ox, oy, t, image);
}
