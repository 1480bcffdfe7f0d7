// The demo program. It takes no arguments; --help and --version answer as every program of
// the desktop does (and make its manual page), anything else is ignored.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "program/demo.h"
#include "program/key_help.h"
#include "program/still.h"

#ifndef BRUM_VERSION
#define BRUM_VERSION "0"
#endif

// The help, the keys (from their table) between its two parts.
static const char *const HELP =
    "Usage: brumtolin\n"
    "Plays the Brumtolin demo: a title picture, a 3D scene and eleven animated scenes in step\n"
    "with its music, then the end picture. It first asks whether to run full screen.\n"
    "\n"
    "Keys:\n";

static const char *const HELP_END =
    "\n"
    "Files:\n"
    "  brumtolin.dat, brumtolin.plg and brumtolin.mp3 are read from the current folder, beside\n"
    "  the program, from its ../share/brumtolin, or from brumtolin/ in each folder of\n"
    "  $XDG_DATA_DIRS.\n"
    "\n"
    "Environment:\n"
    "  BRUMTOLIN_FULLSCREEN=0|1       answer the full-screen question without asking\n"
    "  BRUMTOLIN_DISPLAY=sdl|allegro  a scaled window (the default) or the display library's\n"
    "                                 own 8-bit mode\n"
    "  BRUMTOLIN_VSYNC=0              frames as fast as they come, unpaced\n"
    "  BRUMTOLIN_STATS=1              the frame rate, slowest frame and display used, at the end\n"
    "  BRUMTOLIN_DIALOGS=0            messages on standard error only, no desktop dialog\n"
    "\n"
    "Exit status:\n"
    "  0      ended normally: the end of the music, Escape, the close button\n"
    "  1      a script error\n"
    "  2      it could not start (a file, the sound device or the display)\n"
    "  128+N  ended by signal N\n";

int main(int argc, char **argv) {
    if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(HELP, stdout);
        for (int i = 0; i < key_DemoKeyCount; i++) printf("  %-17s%s\n", key_DemoKeys[i].keys, key_DemoKeys[i].what);
        fputs(HELP_END, stdout);
        return SYS_END_NORMAL;
    }
    if (argc > 1 && strcmp(argv[1], "--version") == 0) {
        printf("brumtolin %s\n", BRUM_VERSION);
        return SYS_END_NORMAL;
    }
    sys_CatchSignals();
    demo_FindFiles();
#if defined(__EMSCRIPTEN__)
    // The page's still mode (?still=SECONDS) names the time in BRUMTOLIN_STILL: one frame of
    // the demo on the virtual clock instead of the run (the desktop has the capture tool).
    const char *still = getenv("BRUMTOLIN_STILL");
    if (still && *still) sys_Exit(still_Show(atof(still)));
#endif
    // Through exit(): in the browser main returns long after the page called it (its loops give
    // the page each frame), and only an exit tells the page the demo has ended.
    sys_Exit(demo_Run());
}
