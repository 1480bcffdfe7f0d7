// Where the workbench's panels go: each panel's box kept as fractions of the window, so that the
// panels follow the window through every resize and full-screen switch. A box the scene maker
// drags or resizes is taken as the new fractions, but only in a window large enough to hold
// the panels: in a tiny one they are pushed together, and that pile must not become the layout.
#pragma once

enum WbPanel { WB_PANEL_PROBLEMS, WB_PANEL_TIMELINE, WB_PANEL_GRAPH, WB_PANEL_VALUES, WB_PANEL_COUNT };

// A window smaller than this in either direction clamps the panels; boxes seen there are not
// kept (nor saved).
const int WB_LAYOUT_MIN_WIDTH = 480, WB_LAYOUT_MIN_HEIGHT = 360;

struct WbBox {
    float x, y, w, h;
};

struct WbLayout {
    WbBox boxes[WB_PANEL_COUNT];  // fractions of the window
    int width = 0, height = 0;    // the window the panels were last placed in
    bool place = true;            // the panels are to be placed (again) in the next drawing
};

// The panels' names, as their windows are titled (the ### part).
const char *wb_PanelName(int panel);
// Every box back at its default; the panels are placed again.
void wb_LayoutReset(WbLayout *layout);
// Once a drawing, with the window's size: marks the panels for placing when it changed.
void wb_LayoutResize(WbLayout *layout, int width, int height);
// The panel's box in pixels of the window last given, kept inside it and at least
// minWidth x minHeight where the window allows.
WbBox wb_LayoutPlace(const WbLayout &layout, int panel, float minWidth, float minHeight);
// The panel's box in pixels as the scene maker left it: taken as its fractions when the window
// is large enough and the panels are not waiting to be placed.
void wb_LayoutNote(WbLayout *layout, int panel, WbBox pixels);
// The boxes as lines "panel x y w h" and back; a line not understood is passed over.
void wb_LayoutWrite(const WbLayout &layout, int panel, char *line, int size);
bool wb_LayoutRead(WbLayout *layout, const char *line);
