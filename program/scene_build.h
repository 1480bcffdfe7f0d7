// The one build of the demo's scenes after start-up, for every tool that builds them: live's
// rebuilds (on its builder thread), the browser editor's rebuild (between two frames), the
// language service's check, live --check and docshot. It reads the script (the loader's file
// or a text in memory), builds the scenes asked for and tells, per scene, whether it was built,
// kept (its statements read as the ones shown) or failed, with every problem as one record that
// each caller prints or shows. bld_Swap then puts what built into a player, one rule for all:
// a scene that failed keeps its last good build.
//
// A build never touches what is on screen: palettes it loads and the trial frames it draws go
// nowhere, and the calling thread's scene clock, fade, keys and music position are as they were
// when it returns (program/player.h, ply_TryFrame), so it may run between two frames of the
// shown scene. Script errors are caught (it opens its own trap); it needs the archive open.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graph/entry.h"
#include "graph/statement.h"
#include "program/build_problem.h"
#include "program/sequencer.h"

class DemoPlayer;
class PlugIn;

enum SceneFate {
    SCENE_UNASKED,  // not asked for, or not reached (an all-or-none build stopped before it)
    SCENE_BUILT,    // built anew: list and output are set
    SCENE_KEPT,     // it reads as the old statements or the source given: what it had stays
    SCENE_FAILED,   // did not build (its problems say why): the shown scene stays
};

struct BuildRequest {
    // The script's text; nullptr: the loader's file (lst_Script), read once at the start.
    const std::string *text = nullptr;
    // Bit i asks for seq_SceneTable[i].
    uint32_t scenes = (1u << SEQ_SCENES) - 1;
    // Stop at the first scene that fails; then nothing of the build is to be taken.
    bool allOrNone = false;
    // > 0: each scene built draws its first frame (off screen), and one whose build and first
    // frame take longer than this many seconds fails. 0: no trial frame.
    double trialLimit = 0;
    // Warn about parameter names the statement's type does not read.
    bool checkNames = true;
    // The statements shown now, per scene (nullptr: build it anew): one that reads the same
    // (whatever lines it is on) is kept.
    const PlugInEntry *old[SEQ_SCENES] = {};
    // What a scene was built from before, per scene (nullptr: build it): one whose reading of
    // the script gives exactly these bytes is kept without being built (a checker's cache).
    const LstReadSum *sources[SEQ_SCENES] = {};
};

struct SceneResult {
    SceneFate fate = SCENE_UNASKED;
    PlugInEntry *list = nullptr;  // SCENE_BUILT: its statements, the build's until taken
    PlugIn *output = nullptr;     // SCENE_BUILT: its "output"
    std::vector<int32_t> lines;   // SCENE_KEPT: the new lines of its statements, in list order
    LstReadSum source;            // what the loader read for it: what it was built from
    double seconds = 0;           // its build and trial frame
};

class BuildResult {
public:
    BuildResult() = default;
    ~BuildResult();
    BuildResult(const BuildResult &) = delete;
    BuildResult &operator=(const BuildResult &) = delete;

    SceneResult scenes[SEQ_SCENES];
    std::vector<BuildProblem> problems;  // in scene order; each scene's warnings after its error
    std::string script;                  // the script's bytes the build read
    bool ok = false;                     // nothing failed (the script read, every scene asked built or kept)
    double seconds = 0;
    // The key of the first scene that failed, 0 when none did.
    int FailedKey() const;
    // Takes scene i's statements from the build (the caller frees them, or a player does).
    PlugInEntry *Take(int i);
};

// Whether two statement lists read the same (types, labels, parameters, bindings), whatever
// lines they are on; the new list's lines go to lines.
bool bld_SameStatements(const PlugInEntry *fresh, const PlugInEntry *old, std::vector<int32_t> *lines);

// The player's shown statements as the request's old ones, so that scenes whose statements read
// the same are kept; a scene that failed while drawn is built anew.
void bld_KeepShown(const DemoPlayer &player, BuildRequest *request);

// Builds what request asks into result (which must be fresh).
void bld_Scenes(const BuildRequest &request, BuildResult *result);

// Puts into player each scene the build built (SetScene: the scene's time goes on); a kept
// scene takes its statements' new lines and the script's numbers again (a number changed in
// the running graph and not written goes back to the script's); a failed scene keeps what the
// player has. Nothing is swapped from an all-or-none build that is not ok. Returns how many
// scenes were swapped in, and asks the player to draw again.
int bld_Swap(const BuildRequest &request, BuildResult *result, DemoPlayer *player);
