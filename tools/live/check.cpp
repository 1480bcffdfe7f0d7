#include "tools/live/check.h"

#include <set>
#include <string>

#include "base/archive.h"
#include "graph/entry.h"
#include "graph/failure.h"
#include "graph/param_check.h"
#include "graph/plugin.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "program/demo.h"
#include "program/player.h"
#include "program/scene_build.h"
#include "tools/live/music_check.h"
#include "tools/live/session.h"
#include "video/screen.h"

namespace {

const double CHECK_TIMES[] = {0.0, 1.0, 5.0};

int64_t virtualNanos = 0;
int64_t VirtualClock(void) { return virtualNanos; }

// Warnings go to the check's output with the scene being checked, each once (a section that
// many scenes include is warned about with the first).
FILE *warnings = nullptr;
const char *checking = "";
std::set<std::string> warned;
void PrintOnce(int line, const std::string &text) {
    if (warned.insert(std::to_string(line) + text).second) fprintf(warnings, "%s\n", text.c_str());
}
void PrintWarning(const PlugInEntry *where, const char *message) {
    int line = where ? where->line : 0;
    PrintOnce(line, bld_Where(checking, line) + message);
}

// The scenes draw into nothing.
struct NoScreen : GfxSink {
    void WritePalette(const uint8_t *) override {}
    void Copy(const IndexedImage *, int, int, int, int) override {}
};

}  // namespace

int live_Check(const std::string &dir, FILE *out) {
    NoScreen screen;
    gfx_SetSink(&screen);
    clk_SetSource(VirtualClock);
    int failed = 0;
    std::string script = dir + "/brumtolin.plg";
    std::string problem = live_OpenFiles(dir);
    if (!problem.empty()) {
        fprintf(out, "%s\n", problem.c_str());
        failed = SYS_END_START_FAILED;
    } else {
        lst_SetScript(script.c_str());
        std::string music = live_MusicTableMismatch(dir + "/brumtolin.mp3");
        if (!music.empty()) fprintf(out, "%s/brumtolin.dat: %s\n", dir.c_str(), music.c_str());
        warnings = out;
        warned.clear();
        err_SetWarningHook(PrintWarning);
        DemoPlayer player;
        virtualNanos = 0;
        player.ResetClock();
        BuildRequest request;
        BuildResult result;
        bld_Scenes(request, &result);
        for (int i = 0; i < SEQ_SCENES; i++) {
            const SceneRow &row = seq_SceneTable[i];
            checking = row.section;
            const BuildProblem *error = nullptr;
            for (const BuildProblem &p : result.problems) {
                if (p.section != row.section && !p.section.empty()) continue;
                if (p.error && !error) error = &p;
                if (!p.error) PrintOnce(p.line, bld_Describe(p));
            }
            if (result.scenes[i].fate == SCENE_BUILT) {
                ScriptTrap trap;
                try {
                    player.SetScene(row.key, result.Take(i), result.scenes[i].output, row.speed);
                    virtualNanos = 0;
                    player.ResetClock();
                    player.StartScene(row.key);
                    for (double t : CHECK_TIMES) {
                        virtualNanos = (int64_t)(t / row.speed * 1e9);
                        if (player.Draw() == PLY_FRAME) gfx_Present();
                        player.Shown();
                    }
                } catch (const ScriptError &drawn) {
                    fprintf(out, "%s\n", bld_Describe(bld_Problem(row.section, drawn)).c_str());
                    failed = SYS_END_SCRIPT_ERROR;
                    continue;
                }
                fprintf(out, "%s ok\n", row.section);
            } else if (error) {
                fprintf(out, "%s\n", bld_Describe(*error).c_str());
                failed = SYS_END_SCRIPT_ERROR;
                if (error->section.empty()) break;  // the script itself could not be read
            }
        }
        player.Release();
    }
    err_SetWarningHook(nullptr);
    clk_SetSource(nullptr);
    gfx_SetSink(nullptr);
    return failed;
}
