// The graph panel: the shown scene's statements as the tree that feeds its output, each with
// its type, line, parameters and what it costs a frame. Every number written in a statement is
// a drag widget: the change is used from the next frame on and kept until a write-back puts it
// into the script. Hovering a stream shows its last picture.
#pragma once
#include <string>
#include <vector>

#include "tools/live/panel_actions.h"
#include "tools/live/panel_tree.h"
#include "tools/live/session.h"
#include "tools/live/write_back.h"

struct SDL_Renderer;
struct SDL_Texture;

enum { WB_THUMB_WIDTH = 160, WB_THUMB_HEIGHT = 120 };  // the largest thumbnail, in pixels

// Where a control was drawn, in window pixels (its centre), for the layout report.
struct WbSpot {
    std::string what;  // "Write back", or a number field as "LINE name="
    float x, y;
};

struct GraphPanel {
    // The tree of the list it was made for, made again after every reload.
    const PlugInEntry *list = nullptr;
    int reloads = -1;
    std::vector<WbTreeRow> rows;
    SDL_Texture *thumbnail = nullptr;  // WB_THUMB_WIDTH x WB_THUMB_HEIGHT, streaming
    const IndexedImage *thumbnailOf = nullptr;  // the picture in it, and its frame
    uint64_t thumbnailDraw = 0;
    uint64_t draws = 0;
    // Numbers changed since the last write-back or reload, one per statement line and name.
    std::vector<WbTweak> tweaks;
    // Numbers changed in this drawing, for the tool's loop to apply (WbActions::numbers).
    std::vector<WbNumber> changed;
    std::string writeMessage;  // the last write-back's outcome
    // Set for one drawing: the controls' places are noted in spots (the layout report).
    bool noteSpots = false;
    std::vector<WbSpot> spots;
};

// The thumbnail texture (after the renderer exists) and its end (before the renderer goes).
void wb_GraphAttach(GraphPanel *panel, SDL_Renderer *renderer);
void wb_GraphDetach(GraphPanel *panel);
void wb_DrawGraph(const LiveSession &session, GraphPanel *panel, WbActions *actions, float scale);
// The numbers changed in the panel, into the running statements (between frames).
void wb_ApplyNumbers(const std::vector<WbNumber> &numbers);
