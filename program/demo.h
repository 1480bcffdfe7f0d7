// The whole demo run: start-up, title, 3D intro, scenes, end picture, shutdown.
#pragma once
#include <string>

#include "base/image.h"
#include "program/sequencer.h"
#include "program/timeline.h"

// The archive, script and music are read from the current folder. When the archive is not
// there, the first folder that holds it (sys_DataFolder: beside the program, its
// ../share/brumtolin, $XDG_DATA_DIRS/brumtolin) becomes the current one.
void demo_FindFiles(void);
// That folder: "." when the current one holds the archive, or no folder does.
std::string demo_DataFolder(void);

// Returns the program's exit code (0); script and plug-in errors end the process themselves.
int demo_Run(void);

// The window's close hook: closes the music and ends the process at once with code 0 (128 +
// the signal when SIGINT or SIGTERM asked).
void win_CloseHook(void);

// Start-up without the display: archive, music, pictures, the 3D scene and every scene graph.
// Failures end the program with their messages.
struct DemoAssets {
    IndexedImage *frame;
    IndexedImage *title, *endPicture;
    Palette *introPalette, *titlePalette, *endPalette;
};
void demo_Load(DemoAssets *assets, Sequencer *seq);

// Builds one scene's graph as start-up does: the row's archive folder, its script section
// (root set), the statement "output", and one frame asked of it. Returns the output and puts
// the section's list in *list; a script error ends the program (or throws under a trap, with
// nothing left behind).
PlugIn *demo_BuildScene(const SceneRow &row, PlugInEntry **list);
// The two halves of it, for a tool that compares a section with what it built before: the
// section's statements read with the row's archive folder set (root set), and the graph built
// from them (on a script error under a trap the list is freed and the error goes on).
PlugInEntry *demo_LoadScene(const SceneRow &row);
PlugIn *demo_BuildLoaded(PlugInEntry *list);

// Where the run is, for tools that drive the program from outside (capture).
DemoPhase demo_Phase(void);
const Sequencer *demo_Sequencer(void);
