// The browser's editor's way into the running demo (program/edit_web.cpp, browser build only).
#pragma once

// Puts the program's loop under the editor's hooks (ply_SetEditHooks): scenes rebuilt from the
// editor's text between frames, and a scene that fails while drawn left out instead of ending
// the demo. Every call of the editor's does it; once is enough.
void web_HookEditor(void);
