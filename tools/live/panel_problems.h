// The problems panel: the reload's error, then its warnings, each with the script's line it
// names beneath it. It opens and comes to the front, red, when a new error appears, and opens
// once for the first warnings of the run.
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
    bool warningsShown = false;  // the panel was opened for the first problems of the run
};

// The panel's title: "Error (n)" with an error, "Problems: 2 warnings" with warnings alone,
// "Problems (0)"; its window is "###Problems" whatever it says.
void wb_ProblemsTitle(const std::vector<LiveProblem> &problems, char *title, int size);
void wb_DrawProblems(const LiveSession &session, ProblemsPanel *panel);
