#include "program/intro.h"

#include <cstdlib>

#include "intro3d/render.h"
#include "png/png.h"
#include "program/timeline.h"
#include "video/screen.h"

static const char *const INTRO_TEXTURES[3] = {"01/tb.png", "01/tm.png", "01/tf.png"};
static const char *const INTRO_SCENE = "01/lepo1.3ds";
static const char *const INTRO_PALETTE = "01/lepo1.pal";
enum { INTRO_TEXTURE_SIDE = 256 };

static std::string CantLoad(const char *name) { return std::string("Can't load ") + name + "!"; }

std::string intro_Load(DemoIntro *intro, IndexedImage *frame) {
    *intro = DemoIntro{};
    // Everything that can be read is read (a tool shows what there is); the message is the
    // first failure in this order.
    std::string failure;
    for (int i = 0; i < 3; i++)
        if (!(intro->textures[i] = png_LoadImage(INTRO_TEXTURES[i])) && failure.empty())
            failure = CantLoad(INTRO_TEXTURES[i]);
    if (failure.empty())
        for (IndexedImage *t : intro->textures)
            if (t->width != INTRO_TEXTURE_SIDE || t->height != INTRO_TEXTURE_SIDE)
                failure = "The intro textures must be 256 x 256!";
    if (failure.empty() && !frame) failure = "Out of memory!";
    // The scene's first three materials take tb, tf and tm, in that order.
    if (failure.empty()) {
        // On the heap: the renderer's buffers stay put while the intro changes hands (a tool's
        // builder thread loads it, the window's thread draws it).
        R3dRenderer *renderer = new R3dRenderer{};
        if (r3d_Load(renderer, INTRO_SCENE, intro->textures[0]->pixels, intro->textures[2]->pixels,
                     intro->textures[1]->pixels, frame->pixels)) {
            intro->renderer = renderer;
        } else {
            failure = std::string("The 3D scene ") + INTRO_SCENE + " cannot be used: " + r3d_Failure(renderer) + "!";
            r3d_Free(renderer);
            delete renderer;
        }
    }
    if (!(intro->palette = pal_Load(INTRO_PALETTE)) && failure.empty()) failure = CantLoad(INTRO_PALETTE);
    return failure;
}

void intro_Free(DemoIntro *intro) {
    if (intro->renderer) r3d_Free(intro->renderer);
    delete intro->renderer;
    for (IndexedImage *t : intro->textures) img_Destroy(t);
    free(intro->palette);
    *intro = DemoIntro{};
}

void intro_Draw(const DemoIntro *intro, double seconds) {
    if (intro->renderer) r3d_Render(intro->renderer, (float)(seconds * DEMO_INTRO_FRAMES_PER_SECOND));
}
