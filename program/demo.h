// The whole demo run: start-up, the player's run (title, 3D intro, scenes, end picture), shutdown.
#pragma once
#include <string>

#include "program/player.h"

// The archive, script and music are read from the current folder. When the archive is not
// there, the first folder that holds it (sys_DataFolder: beside the program, its
// ../share/brumtolin, $XDG_DATA_DIRS/brumtolin) becomes the current one.
void demo_FindFiles(void);
// That folder: "." when the current one holds the archive, or no folder does.
std::string demo_DataFolder(void);

// Plays the demo through the program's player; returns the exit code: 0, or 128 + the signal
// when SIGINT or SIGTERM ended it. Script and plug-in errors end the process themselves.
int demo_Run(void);

// Start-up without the display: archive, music, the intro, the pictures and every scene graph,
// into the player. Failures end the program with their messages.
void demo_Load(DemoPlayer *player);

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

// The program's player, for tools that watch the run from outside (capture).
const DemoPlayer *demo_Player(void);
