// Scenes built again from a changed script while the demo plays: the rule that says a scene's
// statements did not change (so its plug-ins, their state and its time are kept), shared by
// live's rebuilds and the browser's editor, and the browser editor's swap of every scene that
// changed and builds (a scene that fails keeps the one on screen).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graph/statement.h"

class DemoPlayer;

// Whether two statement lists read the same (types, labels, parameters, bindings), whatever
// lines they are on; the new list's lines go to lines.
bool rld_SameStatements(const PlugInEntry *fresh, const PlugInEntry *old, std::vector<int32_t> *lines);

struct ReloadProblem {
    std::string section;
    int line;             // where the statement begins, 1 for the first; 0 unknown
    std::string message;  // as the program prints it between "-> Error: " and " !"
};

struct ReloadOutcome {
    std::vector<std::string> built;      // sections built anew and swapped in
    std::vector<ReloadProblem> failed;   // sections that did not build: the old scene stays
};

// Reads every scene of the loader's script (lst_SetScript / lst_SetScriptText) and swaps into
// player each one whose statements changed and that builds, trying its first frame. Script
// errors are caught (a trap is opened here).
ReloadOutcome rld_Reload(DemoPlayer *player);
