// The scenes of a script built for real, as the demo builds them (program/scene_build.h), from
// the editor's text instead of the file: what only a build finds (an [expression] that does not
// parse, a statement that needs itself, a file the archive lacks, a plug-in's own warnings) is
// reported at the statement it concerns.
//
// A scene is built again only when what the loader reads for it changed (every byte of its
// section and of the sections it includes, up to where the reading stopped): typing in one
// scene costs one scene's build, and a problem goes as soon as its cause is gone. Needs the
// archive open (dat_Init); Forget after the archive changed.
#pragma once
#include <string>
#include <vector>

#include "lang/script_map.h"
#include "program/scene_build.h"
#include "program/sequencer.h"

// A build's problem at its place in the map: the name it quotes where the statement writes it,
// else the statement's first line; a problem of no statement at the section's name.
LangIssue lang_PlaceProblem(const LangScript &script, int section, const BuildProblem &problem);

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
        LstReadSum source;  // what the loader read for it when it was built
        std::vector<Found> found;
    };
    Scene scenes_[SEQ_SCENES];
};
