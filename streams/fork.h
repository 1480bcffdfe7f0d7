// Switches between several streams by keyboard or by time, with the modes of Selector:
// 0 step keys (inc=, dec=), 1 a key per stream (k1=, k2=, ...), 2 one cycling key (key=),
// 3 a table of switching times (t1=, t2=, ...) against time=.
#pragma once

#include <vector>

#include "graph/plugin.h"
#include "values/switcher.h"

class Fork : public Stream {
public:
    static const ParamTable params;  // what it reads from its statement
    PlugIn *in;                   // " in=", looked up but never asked
    std::vector<PlugIn *> inputs; // " s1=" ... " s<num>=", not owned
    PlugIn *type;                 // asked once, at construction
    PlugIn *time;                 // time source of mode 3
    Switcher choice;              // mode, keys or times, and the selected stream

    Fork(PlugInEntry *entry, PlugIn *next);
    // Updates the selection from this frame's keys (or the time) and returns the selected
    // stream's image; only that stream is asked.
    IndexedImage *GetStream(int width, int height) override;
};
