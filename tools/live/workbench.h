// The live tool's workbench: panels over the demo's window (Dear ImGui on SDL's renderer) that
// show the session and act on it. Problems: the error and warnings with their script lines.
// Timeline: the whole demo along the music, its loudness, seek, scrub, loop, pause, scene keys.
// Graph: the shown scene's statements as a tree from its output, their parameters, own time
// and last pictures; numbers can be changed live and written back into the script. Values: one
// value's curve around now.
//
// Use from the tool's loop:
//     Workbench bench(&session);
//     gfx_SetOverlay(&bench);      // before gfx_Init: the window attaches it
//     ... each iteration, outside session.Frame():
//     bench.Apply();               // what the panels asked: seek, pause, jump, loop, numbers, write back
//     when paused with nothing drawn: gfx_Redraw() (the panels are drawn with every shown frame)
//     std::string script = bench.TakeWrittenScript();  // bytes a write-back put on disk, once
//     ... gfx_Exit() detaches it; gfx_SetOverlay(nullptr) before the workbench goes.
// F1 shows and hides the panels (shown at first). Their places are kept in
// $XDG_CONFIG_HOME/brumtolin/live-layout.ini (~/.config/brumtolin/ by default).
#pragma once
#include <memory>
#include <string>

#include "tools/live/session.h"
#include "video/screen.h"

struct WorkbenchParts;  // the panels and the interface library's state (workbench.cpp)

class Workbench : public GfxOverlay {
public:
    explicit Workbench(LiveSession *session);
    ~Workbench() override;
    Workbench(const Workbench &) = delete;
    Workbench &operator=(const Workbench &) = delete;

    void Attach(void *window, void *renderer) override;  // SDL_Window *, SDL_Renderer *
    void Detach() override;
    // Takes F1, and the mouse while it is over a panel or dragging one, the keyboard while a
    // panel field takes typing. Window events and the close request always go on.
    bool Event(const void *event) override;  // SDL_Event *
    void Draw() override;

    // Applies what the panels asked since the last call (seeks, pause, loop, changed numbers,
    // write-back), between frames: never from within Draw, which runs as a frame is shown.
    void Apply();
    // The exact bytes of brumtolin.plg the last write-back wrote, once; "" when none since the
    // last call. The session may compare them with the file to tell its own change from the
    // scene maker's.
    std::string TakeWrittenScript();
    // What the last write-back did ("written: 2 number(s)", "not written: why"), once; "" when
    // none was asked for since the last call.
    std::string TakeWriteReport();
    bool Shown() const { return shown; }
    void SetShown(bool on) { shown = on; }

private:
    LiveSession *session;
    std::unique_ptr<WorkbenchParts> parts;
    bool shown = true;
};

// Where the panels' places are kept: $XDG_CONFIG_HOME/brumtolin/live-layout.ini, or
// $HOME/.config/brumtolin/live-layout.ini; "" when neither variable is set.
std::string wb_LayoutPath(const char *xdgConfigHome, const char *home);
