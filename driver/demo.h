// The whole demo run: start-up, title, 3D intro, scenes, end picture, shutdown.
#pragma once

#include "driver/image.h"
#include "driver/sequencer.h"

// The archive, script and music are read from the current folder. When the archive is not
// there but beside the program, the program's folder becomes the current one.
void demo_FindFiles(void);

// Returns the program's exit code (0); script and plug-in errors end the process themselves.
int demo_Run(void);

// The window's close hook: closes the music and ends the process at once with code 0.
void win_CloseHook(void);

// Start-up without the display: archive, music, pictures, the 3D scene and every scene graph.
// Failures end the program with their messages.
struct DemoAssets {
    IndexedImage *frame;
    IndexedImage *title, *endPicture;
    Palette *introPalette, *titlePalette, *endPalette;
};
void demo_Load(DemoAssets *assets, Sequencer *seq);

// Where the run is, for tools that drive the program from outside (capture).
enum DemoPhase {
    DEMO_STARTING, DEMO_TITLE, DEMO_BLANK, DEMO_INTRO, DEMO_SCENES, DEMO_END, DEMO_DONE
};
DemoPhase demo_Phase(void);
const Sequencer *demo_Sequencer(void);
