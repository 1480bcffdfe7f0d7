// What the panels ask of the session. They are drawn as the frame is shown, and nothing they
// ask changes the playback or the scene's numbers there: the requests wait here until the
// tool's loop applies them between frames (Workbench::Apply).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PlugInEntry;

// A statement's inline number changed in a panel: every private copy of the statement takes k.
struct WbNumber {
    const PlugInEntry *entry;
    std::string param;  // as the number knows its parameter: " name="
    float k;
};

struct WbActions {
    int pause = -1;        // 1 pause, 0 play, -1 nothing
    int jumpKey = 0;       // a scene's key, 0 for none
    bool seek = false;
    int64_t seekBytes = 0; // music byte, a whole sample frame
    bool setLoop = false;
    double loopFrom = 0, loopTo = 0;  // music seconds; to <= from clears the loop
    bool writeBack = false;
    bool resetLayout = false;  // every panel back to its default place
    std::vector<WbNumber> numbers;
};
