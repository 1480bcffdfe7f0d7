// The browser's editor's way into the running demo (web/editor/engine.js calls these through
// the runtime's ccall). The page calls them between two of the program's frames, while the
// program waits for the next animation frame: each only notes what is asked, and the program
// does it after the frame it is showing (ply_SetEditHooks), so that scenes are swapped, the
// music sought and the player paused where the program's own loop would do it.
//
// A new script is read from the text given (the file stays as it was) by the one scene build
// (program/scene_build.h): every scene whose statements changed is built again and swapped in,
// one that fails keeps the scene it had, and the scene on screen keeps its time. The build's
// problems, and those of a scene that fails while drawn, go to the language service, which
// shows them with the document (lang/lang_web.cpp).
#include <emscripten.h>

#include <cstring>
#include <string>

#include "graph/entry.h"
#include "graph/failure.h"
#include "platform/music.h"
#include "platform/regular_file.h"
#include "program/demo.h"
#include "program/edit_web.h"
#include "program/player.h"
#include "program/scene_build.h"
#include "program/sequencer.h"
#include "program/timeline.h"

namespace {

// The longest a changed scene may take to build and draw its first frame, on the page's only
// thread (the page stands still meanwhile); a slower one is not swapped in.
const double WEB_TRIAL_SECONDS = 2.0;

struct Asked {
    bool script = false;
    std::string text;
    int pause = -1;      // -1 nothing asked, else 0 or 1
    double seek = -1;    // music seconds; -1 none
    int sceneKey = 0;    // 0 none
    int loop = -1;       // -1 nothing asked, else 0 or 1
} asked;

std::string script;   // the text the scenes were last read from
// The last rebuild's problems and those of the scenes that failed while drawn since, as the
// language service shows them; a change is told to the hook (lang/lang_web.cpp) at once.
std::vector<BuildProblem> problems;
void (*problemsHook)(void) = nullptr;
void ProblemsChanged() {
    if (problemsHook) problemsHook();
}
bool hooked = false;

void BetweenFrames(DemoPlayer *player) {
    if (asked.script) {
        asked.script = false;
        script.swap(asked.text);
        BuildRequest request;
        request.text = &script;
        request.trialLimit = WEB_TRIAL_SECONDS;
        bld_KeepShown(*player, &request);
        BuildResult result;
        bld_Scenes(request, &result);
        bld_Swap(request, &result, player);
        problems = std::move(result.problems);
        ProblemsChanged();
    }
    if (asked.seek >= 0) {
        player->SeekPosition((int64_t)(asked.seek * mus_BytesPerSecond()));
        asked.seek = -1;
    }
    if (asked.sceneKey) {
        if (seq_IsSceneKey(asked.sceneKey)) player->JumpToScene(asked.sceneKey);
        asked.sceneKey = 0;
    }
    if (asked.pause >= 0) {
        player->SetPaused(asked.pause != 0);
        asked.pause = -1;
    }
    if (asked.loop >= 0) {
        double from = 0, to = 0;
        if (asked.loop && player->Phase() == DEMO_SCENES) tml_SceneSpan(player->Scene(), mus_BytesPerSecond(), &from, &to);
        player->SetLoop(from, to);
        asked.loop = -1;
    }
}

void DrawFailed(int, const BuildProblem &problem) {
    problems.push_back(problem);
    ProblemsChanged();
}

const PlyEditHooks hooks = {BetweenFrames, DrawFailed};

}  // namespace

const std::string &web_BuiltScript(void) { return script; }
const std::vector<BuildProblem> &web_BuildProblems(void) { return problems; }
void web_SetProblemsHook(void (*hook)(void)) { problemsHook = hook; }

// At the page's first call (the editor's first language message comes as the runtime starts):
// a page without the editor runs the program's own loop, where a script error ends the demo.
void web_HookEditor(void) {
    if (hooked) return;
    hooked = true;
    ply_SetEditHooks(&hooks);
}

extern "C" {

// 0, nothing done, for a text larger than the program reads as its script (the file's limit).
EMSCRIPTEN_KEEPALIVE int web_SetScript(const char *text) {
    web_HookEditor();
    if (!text || (int64_t)strlen(text) > FILE_MAX_SCRIPT) return 0;
    asked.script = true;
    asked.text = text;
    return 1;
}

EMSCRIPTEN_KEEPALIVE void web_Pause(int paused) {
    web_HookEditor();
    asked.pause = paused ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void web_Seek(double seconds) {
    web_HookEditor();
    if (seconds >= 0 && seconds < 1e6) asked.seek = seconds;
}

EMSCRIPTEN_KEEPALIVE double web_Position(void) { return (double)mus_Position() / mus_BytesPerSecond(); }

EMSCRIPTEN_KEEPALIVE void web_SceneKey(int key) {
    web_HookEditor();
    asked.sceneKey = seq_SceneKey(key);
}

EMSCRIPTEN_KEEPALIVE void web_Loop(int on) {
    web_HookEditor();
    asked.loop = on ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char *web_Scene(void) {
    const DemoPlayer *player = demo_Player();
    if (!player || player->Phase() != DEMO_SCENES) return "";
    const SceneRow *row = seq_Row(player->Scene());
    return row ? row->section : "";
}

EMSCRIPTEN_KEEPALIVE void web_PlaySection(const char *section) {
    for (const SceneRow &row : seq_SceneTable)
        if (section && std::string(section) == row.section) web_SceneKey(row.key);
}

// The scene time of the scene on screen, in seconds (paused: where it stopped); -1 outside the
// scenes.
EMSCRIPTEN_KEEPALIVE double web_SceneSeconds(void) {
    const DemoPlayer *player = demo_Player();
    return player && player->Phase() == DEMO_SCENES ? player->SceneSeconds() : -1;
}

}  // extern "C"
