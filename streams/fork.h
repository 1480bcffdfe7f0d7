// Switches between several streams by keyboard or by time, with the modes of Selector:
// 0 step keys (inc=, dec=), 1 a key per stream (k1=, k2=, ...), 2 one cycling key (key=),
// 3 a table of switching times (t1=, t2=, ...) against time=.
#pragma once

#include <vector>

#include "graph/plugin.h"

enum {
    FORK_STEP_KEYS = 0,
    FORK_DIRECT_KEYS = 1,
    FORK_CYCLE_KEY = 2,
    FORK_TIME_TABLE = 3,
    FORK_RESET_KEY = 32,  // the space bar goes back to the first stream (not in mode 3)
};

class Fork : public Stream {
public:
    PlugIn *in;                   // " in=", looked up but never asked
    std::vector<PlugIn *> inputs; // " s1=" ... " s<num>=", not owned
    PlugIn *type;                 // asked once, at construction
    PlugIn *time;                 // time source of mode 3
    int mode;
    int num;
    int current;                  // selected stream, 0-based
    int incKey, decKey;
    std::vector<int> keys;        // mode 1
    std::vector<float> times;     // mode 3

    Fork(PlugInEntry *entry, PlugIn *next);
    // Updates the selection from this frame's keys (or the time) and returns the selected
    // stream's image; only that stream is asked.
    IndexedImage *GetStream(int width, int height) override;
};
