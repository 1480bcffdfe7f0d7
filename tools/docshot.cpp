// docshot: one section of a script drawn by the engine to a PNG picture, for the manual's
// gallery and tutorial. The section is built as the demo builds a scene (its archive folder, its
// statement "output") and drawn frame by frame on a virtual clock, without a window or sound,
// up to the time asked; the last frame is written through the palette in force.
//
//   docshot --script FILE --section NAME --out FILE.png [--dir DIR] [--folder 07/]
//           [--at SECONDS] [--fps N] [--size WxH] [--key T:K ...]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/archive.h"
#include "base/screen_keys.h"
#include "graph/entry.h"
#include "graph/failure.h"
#include "graph/plugin.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "program/build_problem.h"
#include "program/demo.h"
#include "program/player.h"
#include "program/plugin_types.h"
#include "tools/capture/frame_writer.h"
#include "video/frame_convert.h"
#include "video/screen.h"

namespace {

int64_t virtualNanos = 0;
int64_t VirtualClock(void) { return virtualNanos; }

// The screen as the scene leaves it: its pixels, the palette in force, keys to press.
struct ShotScreen : GfxSink {
    uint8_t screen[SCREEN_WIDTH * SCREEN_HEIGHT] = {};
    uint8_t palette[768] = {};
    void WritePalette(const uint8_t *rgb768) override { memcpy(palette, rgb768, 768); }
    void Copy(const IndexedImage *image, int x, int y, int width, int height) override {
        gfx_CopyToScreen(image, x, y, width, height, screen, SCREEN_WIDTH, SCREEN_HEIGHT);
    }
};

struct Options {
    std::string dir = ".", script, section, out, folder = "02/";
    double at = 0;
    int fps = 30, width = SCREEN_WIDTH, height = SCREEN_HEIGHT;
    std::vector<std::pair<double, int>> keys;
};

int Usage(const char *why) {
    if (why) fprintf(stderr, "docshot: %s\n", why);
    fputs("usage: docshot --script FILE --section NAME --out FILE.png [--dir DIR] [--folder F/]\n"
          "               [--at SECONDS] [--fps N] [--size WxH] [--key T:K ...]\n"
          "Draws one section of a script (its statement \"output\") with the engine, on a virtual\n"
          "clock from 0 to SECONDS at N frames a second, and writes the last frame as a PNG.\n"
          "  --dir DIR      folder with brumtolin.dat (default: .)\n"
          "  --folder F/    the section's archive folder (default 02/)\n"
          "  --size WxH     the top-left part of the 640 x 480 screen to keep\n"
          "  --key T:K      press key K (one character) at time T\n",
          stderr);
    return SYS_END_START_FAILED;
}

bool Parse(int argc, char **argv, Options *o) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const char *v = argv[++i];
        if (a == "--dir") o->dir = v;
        else if (a == "--script") o->script = v;
        else if (a == "--section") o->section = v;
        else if (a == "--out") o->out = v;
        else if (a == "--folder") o->folder = v;
        else if (a == "--at") o->at = atof(v);
        else if (a == "--fps") o->fps = atoi(v);
        else if (a == "--size") {
            if (sscanf(v, "%dx%d", &o->width, &o->height) != 2) return false;
        } else if (a == "--key") {
            const char *colon = strchr(v, ':');
            if (!colon || !colon[1] || colon[2]) return false;
            o->keys.push_back({atof(v), (unsigned char)colon[1]});
        } else {
            return false;
        }
    }
    return !o->script.empty() && !o->section.empty() && !o->out.empty() && o->fps >= 1 && o->fps <= 1000 &&
           o->at >= 0 && o->at <= 600 && o->width >= 1 && o->width <= SCREEN_WIDTH && o->height >= 1 &&
           o->height <= SCREEN_HEIGHT;
}

}  // namespace

int main(int argc, char **argv) {
    Options opt;
    if (!Parse(argc, argv, &opt)) return Usage("missing or wrong options");
    std::string archive = opt.dir + "/brumtolin.dat";
    if (!dat_Init(archive.c_str())) {
        fprintf(stderr, "docshot: Can't load %s: it %s\n", archive.c_str(), dat_Failure());
        return SYS_END_START_FAILED;
    }
    ShotScreen shot;
    gfx_SetSink(&shot);
    clk_SetSource(VirtualClock);
    lst_SetScript(opt.script.c_str());
    SceneRow row = {'1', opt.folder.c_str(), opt.section.c_str(), 1.0};
    DemoPlayer player;
    player.ResetClock();
    ScriptTrap trap;
    try {
        PlugInEntry *list = nullptr;
        PlugIn *output = demo_BuildScene(row, &list);
        player.SetScene(row.key, list, output, row.speed);
        player.StartScene(row.key);
        size_t nextKey = 0;
        long frames = std::lround(opt.at * opt.fps);
        for (long f = 0; f <= frames; f++) {
            double t = (double)f / opt.fps;
            virtualNanos = (int64_t)std::llround(t * 1e9);
            // A key due by this frame's time is taken before it, so this frame sees it.
            if (nextKey < opt.keys.size() && opt.keys[nextKey].first <= t) player.Input(opt.keys[nextKey++].second);
            if (player.Draw() == PLY_FRAME) gfx_Present();
            player.Shown();
        }
    } catch (const ScriptError &error) {
        fprintf(stderr, "docshot: %s\n", bld_Describe(bld_Problem(opt.section.c_str(), error)).c_str());
        player.Release();
        return SYS_END_SCRIPT_ERROR;
    }
    player.Release();
    // The kept part of the screen through the palette, as the display shows it.
    std::vector<uint8_t> rgb((size_t)opt.width * opt.height * 3);
    for (int y = 0; y < opt.height; y++)
        for (int x = 0; x < opt.width; x++)
            for (int c = 0; c < 3; c++)
                rgb[((size_t)y * opt.width + x) * 3 + c] = cvt_Expand6(shot.palette[shot.screen[y * SCREEN_WIDTH + x] * 3 + c]);
    std::string png = fw_EncodePng(rgb.data(), opt.width, opt.height);
    FILE *f = fopen(opt.out.c_str(), "wb");
    if (!f || fwrite(png.data(), 1, png.size(), f) != png.size() || fclose(f) != 0) {
        fprintf(stderr, "docshot: cannot write %s\n", opt.out.c_str());
        return SYS_END_START_FAILED;
    }
    return SYS_END_NORMAL;
}
