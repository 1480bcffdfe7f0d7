#include "program/scene_build.h"

#include <algorithm>
#include <cstring>

#include "base/state.h"
#include "graph/constant.h"
#include "graph/entry.h"
#include "graph/failure.h"
#include "graph/param_check.h"
#include "graph/params.h"
#include "graph/plugin.h"
#include "graph/scanner.h"
#include "platform/regular_file.h"
#include "program/demo.h"
#include "program/player.h"

namespace {

bool SameText(const char *a, const char *b) { return (!a || !b) ? a == b : strcmp(a, b) == 0; }


// Where on its statement a problem's message points: the first name it quotes, looked for from
// the start of line up to the statement's ';'; else the line from its first non-blank on.
void PlaceProblem(const std::string &text, BuildProblem *problem) {
    if (problem->line <= 0) return;
    size_t start = 0;
    for (int l = 1; l < problem->line; l++) {
        start = text.find('\n', start);
        if (start == std::string::npos) return;
        start++;
    }
    size_t limit = std::min(text.size(), start + SCN_STATEMENT_SIZE);  // no statement is longer
    size_t end = text.find(';', start);
    if (end == std::string::npos || end > limit) end = limit;
    size_t open = problem->message.find('\'');
    size_t close = open == std::string::npos ? open : problem->message.find('\'', open + 1);
    if (close != std::string::npos && close > open + 1) {
        std::string quoted = problem->message.substr(open + 1, close - open - 1);
        size_t at = text.find(quoted, start);
        if (at != std::string::npos && at + quoted.size() <= end) {
            problem->column = (int)(at - start);
            problem->length = (int)quoted.size();
            return;
        }
    }
    size_t first = start;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) first++;
    problem->column = text[first] == '\n' ? 0 : (int)(first - start);
    problem->length = 0;
}

// The loader reads from the given text for the build, and records what a scene reads; both as
// they were afterwards.
class LoaderScope {
public:
    explicit LoaderScope(const std::string &text) : before(lst_ScriptText(&beforeLength)) {
        lst_SetScriptText(text.data(), text.size());
    }
    ~LoaderScope() {
        lst_RecordReads(nullptr);
        lst_SetScriptText(before, beforeLength);
    }
    LoaderScope(const LoaderScope &) = delete;
    LoaderScope &operator=(const LoaderScope &) = delete;

private:
    size_t beforeLength = 0;
    const char *before;
};

// Builds scene i of the table into its result, or says why not.
void BuildOne(const BuildRequest &request, int i, BuildResult *result) {
    const SceneRow &row = seq_SceneTable[i];
    SceneResult &scene = result->scenes[i];
    std::vector<HeardWarning> heard;
    BuildProblem failure;
    bool failed = false;
    double started = tim_Seconds();
    {
        WarningCatch warnings(&heard);
        lst_RecordReads(&scene.source);
        try {
            PlugInEntry *loaded = demo_LoadScene(row);
            lst_RecordReads(nullptr);
            if ((request.old[i] && bld_SameStatements(loaded, request.old[i], &scene.lines)) ||
                (request.sources[i] && *request.sources[i] == scene.source)) {
                lst_Free(loaded);
                scene.fate = SCENE_KEPT;
                scene.seconds = tim_Seconds() - started;
                return;
            }
            scene.output = demo_BuildLoaded(loaded);  // frees the list when it fails
            scene.list = loaded;
            if (request.checkNames) par_CheckNames(loaded);
            if (request.trialLimit > 0) ply_TryFrame(scene.output, row.speed);
        } catch (const ScriptError &error) {
            failed = true;
            failure = bld_Problem(row.section, error);
        }
        lst_RecordReads(nullptr);
    }
    scene.seconds = tim_Seconds() - started;
    if (!failed && request.trialLimit > 0 && scene.seconds > request.trialLimit) {
        char why[200];
        snprintf(why, sizeof why, "took %.2f s to build and draw its first frame (more than %g s): not swapped in",
                 scene.seconds, request.trialLimit);
        failed = true;
        failure.scriptError = false;
        failure.message = why;
    }
    if (failed) {
        lst_Free(scene.list);
        scene.list = nullptr;
        scene.output = nullptr;
        scene.fate = SCENE_FAILED;
        failure.file = bld_ScriptName();
        failure.section = row.section;
        PlaceProblem(result->script, &failure);
        result->problems.push_back(failure);
    } else {
        scene.fate = SCENE_BUILT;
    }
    for (const HeardWarning &w : heard) {
        BuildProblem warning;
        warning.file = bld_ScriptName();
        warning.section = row.section;
        warning.line = w.line;
        warning.statement = w.label;
        warning.error = false;
        warning.message = w.message;
        PlaceProblem(result->script, &warning);
        result->problems.push_back(warning);
    }
}

}  // namespace

BuildResult::~BuildResult() {
    for (SceneResult &scene : scenes) lst_Free(scene.list);
}

int BuildResult::FailedKey() const {
    for (int i = 0; i < SEQ_SCENES; i++)
        if (scenes[i].fate == SCENE_FAILED) return seq_SceneTable[i].key;
    return 0;
}

PlugInEntry *BuildResult::Take(int i) {
    PlugInEntry *list = scenes[i].list;
    scenes[i].list = nullptr;
    return list;
}

bool bld_SameStatements(const PlugInEntry *fresh, const PlugInEntry *old, std::vector<int32_t> *lines) {
    lines->clear();
    for (; fresh && old; fresh = fresh->next, old = old->next) {
        if (fresh->binding != old->binding || !SameText(fresh->type, old->type) ||
            !SameText(fresh->label, old->label) || !SameText(fresh->params, old->params))
            return false;
        lines->push_back(fresh->line);
    }
    return !fresh && !old;
}

void bld_Scenes(const BuildRequest &request, BuildResult *result) {
    double started = tim_Seconds();
    result->ok = true;
    if (request.text) {
        result->script = *request.text;
    } else {
        char why[200];
        if (!sys_ReadRegular(lst_Script(), FILE_MAX_SCRIPT, &result->script, why, sizeof why)) {
            // As the program says it when the file cannot be had.
            BuildProblem problem;
            problem.message = std::string("Can't load brumtolin.plg! ") + lst_Script() + " " + why + ".";
            result->problems.push_back(problem);
            result->ok = false;
            for (int i = 0; i < SEQ_SCENES; i++)
                if (request.scenes & (1u << i)) result->scenes[i].fate = SCENE_FAILED;
            result->seconds = tim_Seconds() - started;
            return;
        }
    }
    {
        PlyThreadKeep keep;  // nothing of the build reaches the screen or the shown scene's clock
        ScriptTrap trap;
        LoaderScope loader(result->script);
        for (int i = 0; i < SEQ_SCENES; i++) {
            if (!(request.scenes & (1u << i))) continue;
            BuildOne(request, i, result);
            if (result->scenes[i].fate == SCENE_FAILED) {
                result->ok = false;
                if (request.allOrNone) break;
            }
        }
    }
    result->seconds = tim_Seconds() - started;
}

int bld_Swap(const BuildRequest &request, BuildResult *result, DemoPlayer *player) {
    if (request.allOrNone && !result->ok) return 0;
    int swapped = 0;
    for (int i = 0; i < SEQ_SCENES; i++) {
        const SceneRow &row = seq_SceneTable[i];
        SceneResult &scene = result->scenes[i];
        if (scene.fate == SCENE_BUILT) {
            player->SetScene(row.key, result->Take(i), scene.output, row.speed);
            swapped++;
        } else if (scene.fate == SCENE_KEPT) {
            // The same statements, perhaps moved up or down the file; numbers changed in the
            // running graph (a tool's tweaks) and not written go back to the script's.
            size_t n = 0;
            for (PlugInEntry *e = player->SceneList(row.key); e; e = e->next) {
                if (n < scene.lines.size()) e->line = scene.lines[n++];
                for (PlugIn *p = e->inputs; p; p = p->next)
                    if (Constant *c = p->entry ? nullptr : dynamic_cast<Constant *>(p))
                        if (c->param[0]) c->k = lst_Float(e, c->param, c->k);
            }
        }
    }
    player->AskRedraw();
    return swapped;
}

void bld_KeepShown(const DemoPlayer &player, BuildRequest *request) {
    for (int i = 0; i < SEQ_SCENES; i++) {
        int key = seq_SceneTable[i].key;
        request->old[i] = player.Broken(key) ? nullptr : player.SceneList(key);
    }
}
