#include "tools/live/panel_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char *const PANEL_NAMES[WB_PANEL_COUNT] = {"Problems", "Timeline", "Graph", "Values"};

// Problems top left (folded at first), the graph top right with the values beneath it, the
// timeline along the bottom.
const WbBox DEFAULT_BOXES[WB_PANEL_COUNT] = {
    {0.006f, 0.01f, 0.45f, 0.22f},
    {0.006f, 0.80f, 0.988f, 0.19f},
    {0.50f, 0.01f, 0.494f, 0.45f},
    {0.50f, 0.48f, 0.494f, 0.30f},
};

bool Large(int width, int height) { return width >= WB_LAYOUT_MIN_WIDTH && height >= WB_LAYOUT_MIN_HEIGHT; }

float Clamp01(float f) { return std::isfinite(f) ? std::min(std::max(f, 0.0f), 1.0f) : 0.0f; }

}  // namespace

const char *wb_PanelName(int panel) { return panel >= 0 && panel < WB_PANEL_COUNT ? PANEL_NAMES[panel] : ""; }

void wb_LayoutReset(WbLayout *layout) {
    std::copy(DEFAULT_BOXES, DEFAULT_BOXES + WB_PANEL_COUNT, layout->boxes);
    layout->place = true;
}

void wb_LayoutResize(WbLayout *layout, int width, int height) {
    if (width == layout->width && height == layout->height) return;
    layout->width = width;
    layout->height = height;
    layout->place = true;
}

WbBox wb_LayoutPlace(const WbLayout &layout, int panel, float minWidth, float minHeight) {
    const WbBox &f = layout.boxes[panel];
    float W = (float)layout.width, H = (float)layout.height;
    WbBox b;
    b.w = std::min(std::max(f.w * W, minWidth), W);
    b.h = std::min(std::max(f.h * H, minHeight), H);
    b.x = std::min(std::max(f.x * W, 0.0f), W - b.w);
    b.y = std::min(std::max(f.y * H, 0.0f), H - b.h);
    return b;
}

void wb_LayoutNote(WbLayout *layout, int panel, WbBox pixels) {
    if (layout->place || !Large(layout->width, layout->height)) return;
    float W = (float)layout->width, H = (float)layout->height;
    layout->boxes[panel] = {Clamp01(pixels.x / W), Clamp01(pixels.y / H), Clamp01(pixels.w / W), Clamp01(pixels.h / H)};
}

void wb_LayoutWrite(const WbLayout &layout, int panel, char *line, int size) {
    const WbBox &b = layout.boxes[panel];
    snprintf(line, (size_t)size, "%s %.4f %.4f %.4f %.4f", PANEL_NAMES[panel], b.x, b.y, b.w, b.h);
}

bool wb_LayoutRead(WbLayout *layout, const char *line) {
    char name[16];
    WbBox b;
    if (sscanf(line, "%15s %f %f %f %f", name, &b.x, &b.y, &b.w, &b.h) != 5) return false;
    for (int i = 0; i < WB_PANEL_COUNT; i++)
        if (strcmp(name, PANEL_NAMES[i]) == 0) {
            // A box too small to find again is no layout to keep.
            if (!(b.w >= 0.05f && b.h >= 0.03f)) return false;
            layout->boxes[i] = {Clamp01(b.x), Clamp01(b.y), Clamp01(b.w), Clamp01(b.h)};
            layout->place = true;
            return true;
        }
    return false;
}
