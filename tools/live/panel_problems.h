// The problems panel: the reload's error, then its warnings, each with the script's line it
// names beneath it. It opens and comes to the front, red, when a new error appears.
#pragma once
#include <string>
#include <vector>

#include "tools/live/session.h"

struct ProblemsPanel {
    // The session's problems and their script lines, read again a few times a second and at
    // once when the error changes: the lines come from the file on disk.
    std::vector<LiveProblem> problems;
    std::vector<std::string> lines;
    std::string error;
    int reloads = -1;
    int refreshIn = 0;  // draws until the next read
    bool raise = false;
};

void wb_DrawProblems(const LiveSession &session, ProblemsPanel *panel, float scale);
