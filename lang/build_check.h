// The scenes of a script built for real, as the demo builds them at its start (the loader, the
// factory, one frame asked of each output), from the editor's text instead of the file: what
// only a build finds (an [expression] that does not parse, a statement that needs itself, a
// file the archive lacks, a plug-in's own warnings) is reported at the statement it concerns.
//
// Only the scenes whose statements changed since the last run are built again: typing in one
// scene costs one scene's build. Needs the archive open (dat_Init) and no other user of the
// loader on other threads while it runs.
#pragma once
#include <string>
#include <vector>

#include "lang/script_map.h"
#include "program/sequencer.h"

class LangBuildCheck {
public:
    std::vector<LangIssue> Run(const LangScript &script);
    // Forgets what was built, so the next run builds every scene (the archive changed).
    void Forget();

private:
    struct Found {
        int item;  // the statement's place in the scene's reading order; -1: the section itself
        bool error;
        std::string message;
    };
    struct Scene {
        bool built = false;
        std::string key;  // the statements' texts in reading order when it was built
        std::vector<Found> found;
    };
    Scene scenes_[SEQ_SCENES];
};
