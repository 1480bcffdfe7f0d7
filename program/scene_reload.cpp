#include "program/scene_reload.h"

#include <cstring>

#include "graph/entry.h"
#include "graph/failure.h"
#include "graph/plugin.h"
#include "program/demo.h"
#include "program/player.h"
#include "program/sequencer.h"

namespace {

bool SameText(const char *a, const char *b) { return (!a || !b) ? a == b : strcmp(a, b) == 0; }

}  // namespace

bool rld_SameStatements(const PlugInEntry *fresh, const PlugInEntry *old, std::vector<int32_t> *lines) {
    lines->clear();
    for (; fresh && old; fresh = fresh->next, old = old->next) {
        if (fresh->binding != old->binding || !SameText(fresh->type, old->type) ||
            !SameText(fresh->label, old->label) || !SameText(fresh->params, old->params))
            return false;
        lines->push_back(fresh->line);
    }
    return !fresh && !old;
}

ReloadOutcome rld_Reload(DemoPlayer *player) {
    ReloadOutcome outcome;
    std::vector<int32_t> lines;
    ScriptTrap trap;
    for (const SceneRow &row : seq_SceneTable) {
        try {
            PlugInEntry *loaded = demo_LoadScene(row);
            PlugInEntry *old = player->SceneList(row.key);
            if (old && rld_SameStatements(loaded, old, &lines)) {
                // The same statements on other lines: the kept scene's errors name the new ones.
                PlugInEntry *entry = old;
                for (size_t i = 0; entry && i < lines.size(); entry = entry->next, i++) entry->line = lines[i];
                lst_Free(loaded);
                continue;
            }
            PlugIn *output = demo_BuildLoaded(loaded);
            try {
                ply_TryFrame(output, row.speed);
            } catch (...) {
                lst_Free(loaded);
                throw;
            }
            player->SetScene(row.key, loaded, output, row.speed);
            outcome.built.push_back(row.section);
        } catch (const ScriptError &error) {
            outcome.failed.push_back({row.section, error.line, error.message});
        }
    }
    return outcome;
}
