// What the panels ask of the session. They are drawn while the session is in the middle of a
// frame (the display draws them just before it shows the frame), so nothing that moves the
// playback happens there: the requests wait here until the tool's loop applies them
// (Workbench::Apply).
#pragma once
#include <cstdint>

struct WbActions {
    int pause = -1;        // 1 pause, 0 play, -1 nothing
    int jumpKey = 0;       // a scene's key, 0 for none
    bool seek = false;
    int64_t seekBytes = 0; // music byte, a whole sample frame
    bool setLoop = false;
    double loopFrom = 0, loopTo = 0;  // music seconds; to <= from clears the loop
    bool writeBack = false;
};
