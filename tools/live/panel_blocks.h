// The timeline panel's blocks: what the demo shows along its whole length, on the music's clock
// (seconds since the music started; the title comes before it, at negative times).
#pragma once
#include <vector>

#include "program/timeline.h"

struct WbBlock {
    DemoPhase phase;  // DEMO_TITLE, DEMO_BLANK, DEMO_INTRO, DEMO_SCENES or DEMO_END
    int key;          // the scene's key in DEMO_SCENES, else 0
    const char *section;  // the scene's section of the script; "" for the others
    double from, to;  // music seconds
};

// Title, black, intro, every scene in the order the music reaches it, and the end picture, each
// ending where the next begins, from tml_* and the scene table.
std::vector<WbBlock> wb_Blocks(int bytesPerSecond);
