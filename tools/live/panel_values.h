// The values panel: one value statement's curve over the scene time around now. The past is
// what the scene was given (each drawn frame's last value, kept in a ring); the future is asked
// of the statement ahead of time, for values of time alone (wb_Stateless), with the scene clock
// moved for the request and put back.
#pragma once
#include <imgui.h>

#include <vector>

#include "tools/live/session.h"

enum {
    WB_VALUE_HISTORY = 2048,  // frames kept: over half a minute at 60 frames a second
    WB_VALUE_FUTURE = 100,    // requests ahead, each drawn frame the panel shows
    WB_LABEL_SIZE = 64
};
const double WB_VALUE_SPAN_SECONDS = 5.0;  // the plot runs this far before and after now

struct ValuesPanel {
    char label[WB_LABEL_SIZE] = {};  // the chosen statement: kept by name over reloads
    char sceneLabels[128][WB_LABEL_SIZE] = {};  // each scene key's last choice
    // What the history belongs to: it starts again when any of these changes or time goes back.
    const PlugInEntry *list = nullptr;
    int reloads = -1, scene = 0;
    const PlugInEntry *entry = nullptr;
    double times[WB_VALUE_HISTORY];
    float values[WB_VALUE_HISTORY];
    int head = 0, count = 0;  // the newest is at head - 1
    bool stateless = false;   // for entry
    float future[WB_VALUE_FUTURE];
    bool futureFailed = false;
    std::vector<ImVec2> points;  // the plot's vertices, reused
};

// The scene on screen went from one key to another: the choice made in the new scene before
// comes back; in a scene chosen in for the first time the current label stays.
void wb_ValuesSceneChange(ValuesPanel *panel, int fromScene, int toScene);
// Once every drawn frame, shown or not: the history of the chosen statement.
void wb_SampleValue(const LiveSession &session, ValuesPanel *panel);
void wb_DrawValues(LiveSession &session, ValuesPanel *panel, float scale);
