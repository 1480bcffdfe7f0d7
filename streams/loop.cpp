#include "streams/loop.h"

#include "base/number.h"
#include "graph/inputs.h"

static const ParamChoice loopTypes[] = {{0, "centred"}, {1, "scaled"}};
enum { LOOP_ROW_IN, LOOP_ROW_TYPE };  // the rows of loopRows
static const ParamRow loopRows[] = {
    {"in", PARAM_STREAM, "a blank canvas", "any stream", "the chain that reads and redraws the kept picture, asked at the loop's own size; the kept picture is remade (scaled) when the loop is asked at another size"},
    {"type", PARAM_VALUE, "0", "0..1", "how a picture of another size comes in: 0 centred, 1 scaled", {true, 0, 1, PAR_CHOICES(loopTypes)}},
};
const ParamTable Loop::params = {
    "Feedback: a picture kept from frame to frame that its own input chain draws into.",
    loopRows, (int)(sizeof loopRows / sizeof loopRows[0])};

Loop::Loop(PlugInEntry *entry, PlugIn *next) : Stream(entry, next), state(LOOP_IDLE), stored(nullptr) {
    in = lst_Stream(entry, loopRows[LOOP_ROW_IN]);
    type = lst_Value(entry, loopRows[LOOP_ROW_TYPE]);
}

Loop::~Loop() {
    if (stored) img_Destroy(stored);
}

IndexedImage *Loop::GetStream(int width, int height) {
    if (state == LOOP_EVALUATING) {
        // The request came back through the input chain: hand out the stored image.
        if (!stored || stored->width != width || stored->height != height) {
            IndexedImage *fresh = img_Create(width, height);
            if (fresh && stored) img_Scale(stored, fresh);
            if (fresh || !stored) {
                if (stored) img_Destroy(stored);
                stored = fresh;
            }
        }
        state = LOOP_IDLE;
        return stored;
    }
    state = LOOP_EVALUATING;
    IndexedImage *r = plg_Stream(this, in, width, height);
    // A chain that never asked for the Loop leaves it waiting for a request that would then
    // come from the next frame instead; the evaluation is over either way.
    state = LOOP_IDLE;
    if (!stored || !r) return r;
    if (r->width == stored->width && r->height == stored->height) return stored;
    switch (num_Trunc(plg_Value(type))) {
    case LOOP_CENTRE:
        img_Blit(r, stored, 0, 0, (stored->width - r->width) / 2, (stored->height - r->height) / 2,
                 r->width, r->height);
        break;
    case LOOP_SCALE:
        img_Scale(r, stored);
        break;
    default:
        plg_Fail(this, "unknown looping type");
    }
    return r;
}
