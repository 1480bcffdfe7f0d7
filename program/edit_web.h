// The browser's editor's way into the running demo (program/edit_web.cpp, browser build only).
#pragma once
#include <string>
#include <vector>

#include "program/scene_build.h"

// Puts the program's loop under the editor's hooks (ply_SetEditHooks): scenes rebuilt from the
// editor's text between frames, and a scene that fails while drawn left out instead of ending
// the demo. Every call of the editor's does it; once is enough.
void web_HookEditor(void);

// The text the scenes were last rebuilt from, and the problems of that rebuild and of the
// scenes that failed while drawn since (the language service shows them at their statements).
const std::string &web_BuiltScript(void);
const std::vector<BuildProblem> &web_BuildProblems(void);
// Called each time those problems change (a rebuild, a scene that failed while drawn).
void web_SetProblemsHook(void (*hook)(void));
