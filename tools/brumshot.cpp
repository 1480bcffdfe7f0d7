// brumshot: renders frames of the demo's content without a display, for checking by eye.
//
//   brumshot OUTDIR intro T...              the 3D intro at T seconds (10 keyframes a second)
//   brumshot OUTDIR scene KEY T...          the scene on key KEY (1-9, 0, T) at scene times T
//   brumshot OUTDIR still title|end         the title or end picture with its palette
//
// Reads brumtolin.dat and brumtolin.plg from the current directory, like the program. Scenes
// are stepped from time 0 at 30 frames a second so feedback effects build up as they would
// on screen; each requested time is written as OUTDIR/<name>_<time>.ppm with its palette.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/archive.h"
#include "driver/image.h"
#include "driver/screen.h"
#include "driver/state.h"
#include "graph/entry.h"
#include "graph/factory.h"
#include "graph/plugin.h"
#include "intro3d/render.h"
#include "png/png.h"
#include "streams/screen.h"

namespace {

// Stands in for the display: each copy replaces the one before, so it holds the latest picture
// only. Palettes are dropped because Scene takes the one to write from the Screen itself.
struct Capture : GfxSink {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    void WritePalette(const uint8_t *) override {}
    // The size is clipped to the image, so no row is read past its end. The position arguments are
    // ignored, and rows are packed at the clipped width, which is the layout WritePpm expects.
    void Copy(const IndexedImage *image, int, int, int w, int h) override {
        width = w < image->width ? w : image->width;
        height = h < image->height ? h : image->height;
        pixels.resize((size_t)width * height);
        for (int y = 0; y < height; y++)
            memcpy(&pixels[(size_t)y * width], image->pixels + (size_t)y * image->width, width);
    }
};

// The section name does double duty: Scene also takes its characters 5 and 6 as the number in the
// output file names.
struct SceneRow { char key; const char *dir, *section; double speed; };
const SceneRow sceneTable[] = {
    {'1', "02/", "scene02.plg", 0.8}, {'2', "03/", "scene03.plg", 0.8},
    {'3', "06/", "scene06.plg", 1.0}, {'4', "07/", "scene07.plg", 0.8},
    {'5', "08/", "scene08.plg", 0.8}, {'6', "09/", "scene09.plg", 1.0},
    {'7', "10/", "scene10.plg", 0.8}, {'8', "11/", "scene11.plg", 1.0},
    {'9', "13/", "scene13.plg", 1.0}, {'0', "14/", "scene14.plg", 0.8},
    {'T', "17/", "scene17.plg", 0.8},
};

int Fail(const char *message) {
    fprintf(stderr, "brumshot: %s\n", message);
    return 1;
}

// Turns palette indices into true colour, a row at a time. It expects width bytes to a row without
// padding and palette components from 0 to 63.
bool WritePpm(const std::string &path, const uint8_t *pixels, int width, int height,
              const Palette *palette) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fprintf(f, "P6\n%d %d\n255\n", width, height);
    std::vector<uint8_t> row((size_t)width * 3);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const uint8_t *c = palette->rgb + 3 * pixels[(size_t)y * width + x];
            // Scales 0-63 to 0-255 in whole numbers: 63 gives 255 and 32 gives 129. Multiplying
            // first keeps the division from losing the fraction too early.
            for (int k = 0; k < 3; k++) row[3 * x + k] = (uint8_t)(c[k] * 255 / 63);
        }
        fwrite(row.data(), 1, row.size(), f);
    }
    return fclose(f) == 0;
}

std::string FrameName(const std::string &dir, const std::string &name, double t) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "_%05.2f.ppm", t);
    return dir + "/" + name + buffer;
}

int Intro(const std::string &out, int argc, char **argv) {
    IndexedImage *tb = png_LoadImage("01/tb.png");
    IndexedImage *tm = png_LoadImage("01/tm.png");
    IndexedImage *tf = png_LoadImage("01/tf.png");
    IndexedImage *frame = img_Create(640, 480);
    Palette *palette = pal_Load("01/lepo1.pal");
    if (!tb || !tm || !tf || !frame || !palette) return Fail("intro assets missing");
    // The renderer is given the frame's pixels at load time and draws into them later, so frame
    // must stay allocated through the loop. The textures go in as tb, tf, tm, not in the order
    // they were loaded.
    if (!r3d_Load(0, "01/lepo1.3ds", tb->pixels, tf->pixels, tm->pixels, frame->pixels))
        return Fail(r3d_Failure());
    for (int i = 0; i < argc; i++) {
        double t = atof(argv[i]);
        // Wipes the previous time's picture, so nothing of it shows where the new one draws
        // nothing.
        memset(frame->pixels, 0, 640 * 480);
        // At 10 keyframes a second, 2.5 seconds is keyframe 25. Unlike in Scene, the times are
        // rendered directly, without stepping up to them.
        r3d_Render(0, (float)(t * 10.0));
        if (!WritePpm(FrameName(out, "intro", t), frame->pixels, 640, 480, palette))
            return Fail("cannot write a frame");
    }
    return 0;
}

int Still(const std::string &out, const char *which) {
    bool title = strcmp(which, "title") == 0;
    IndexedImage *picture = png_LoadImage(title ? "01/brumtol.png" : "17/titbkg.png");
    Palette *palette = pal_Load(title ? "01/brumtol.pal" : "17/my.pal");
    if (!picture || !palette) return Fail("still picture missing");
    return WritePpm(out + "/" + which + ".ppm", picture->pixels, picture->width,
                    picture->height, palette) ? 0 : 1;
}

// Loads the section for the key, finds its output plug-in and pulls frames from it in fixed steps,
// writing the newest captured picture whenever a requested time is reached.
int Scene(const std::string &out, Capture &capture, char key, int argc, char **argv) {
    const SceneRow *row = nullptr;
    for (const SceneRow &r : sceneTable)
        if (r.key == key) row = &r;
    if (!row) return Fail("no scene on that key");
    dat_SetDir(row->dir);
    PlugInEntry *list = lst_Load(row->section, nullptr);
    if (!list) return Fail("scene section missing");
    // The head of the list is its own root; the entries after it are given the head as theirs.
    list->root = list;
    lst_SetRoot(list->next, list);
    PlugIn *output = plg_Get(list, "output");
    // The concrete type is needed for its palette below. A missing output gives a null pointer,
    // which the cast passes on, so the same check covers both cases.
    Screen *screen = dynamic_cast<Screen *>(output);
    if (!screen) return Fail("the scene's output is not a screen");
    // The loop divides by this speed, so a row of the table must not hold 0.
    sceneSpeed = row->speed;
    fadeLevel = 0;
    output->GetStream(0, 0);
    const double step = 1.0 / 30.0;
    double now = 0.0;
    // "scene06.plg" gives "scene06": the file is named after the section, so key 3 writes scene06
    // and not scene03.
    std::string name = std::string("scene") + row->section[5] + row->section[6];
    // The time runs on from one request to the next and never goes back, so the times should be
    // given in ascending order.
    for (int i = 0; i < argc; i++) {
        double want = atof(argv[i]);
        // Runs at least once, so a picture exists even for time 0. For 0.05 it renders 0 and
        // 0.033, then stops as the next step, 0.067, lies beyond.
        do {
            // Scene time is (clock - start) x speed: place the start so the clock reads now.
            sceneStart = tim_Seconds() - now / sceneSpeed;
            output->GetStream(256, 256);
            now += step;
        } while (now <= want);
        if (!WritePpm(FrameName(out, name, want), capture.pixels.data(), capture.width,
                      capture.height, screen->palette))
            return Fail("cannot write a frame");
    }
    return 0;
}

}  // namespace

// Returns 2 for too few arguments and 1 for any other failure.
int main(int argc, char **argv) {
    if (argc < 3) {
        fputs("usage: brumshot OUTDIR intro T... | scene KEY T... | still title|end\n", stderr);
        return 2;
    }
    // Static because its address is registered as the sink and has to stay valid beyond this
    // function's locals.
    static Capture capture;
    gfx_SetSink(&capture);
    gfx_Start();
    tim_Start();
    if (!dat_Init("brumtolin.dat")) return Fail("cannot read brumtolin.dat");
    std::string out = argv[1];
    // The arguments from the fourth on are the times; with none, the assets are loaded but no
    // frame is written.
    if (strcmp(argv[2], "intro") == 0) return Intro(out, argc - 3, argv + 3);
    if (strcmp(argv[2], "still") == 0 && argc > 3) return Still(out, argv[3]);
    // Only the first character of the key argument counts, so "10" picks scene key 1.
    if (strcmp(argv[2], "scene") == 0 && argc > 3)
        return Scene(out, capture, argv[3][0], argc - 4, argv + 4);
    // Also reached by still or scene without the argument they need.
    return Fail("unknown command");
}
