// The panels' triangles onto SDL's renderer. The interface library draws a box as two
// triangles textured by one white texel of its font; SDL's software renderer fills such a pair
// as a stretched, colour-modulated copy, pixel by pixel through its slowest blitter, which made
// the panels cost several times the frame under them. Here a pair that is a plain box is
// filled as a rectangle (a straight fill when opaque); every other triangle goes to SDL as the
// library's own backend hands it.
#pragma once
#include <imgui.h>

struct SDL_Renderer;

// A solid box: its corners in pixels (x0 < x1, y0 < y1) and its colour as the library packs it
// (red in the low byte, alpha in the high).
struct WbSolidBox {
    float x0, y0, x1, y1;
    ImU32 color;
};

// Whether the six indices from idx make two triangles covering one axis-aligned box of one
// colour and one texel: the box, in *box.
bool wb_SolidBox(const ImDrawVert *vertices, int vertexCount, const ImDrawIdx *idx, WbSolidBox *box);

// Draws the frame's panels as ImGui_ImplSDLRenderer_RenderDrawData does, boxes filled directly.
void wb_RenderPanels(SDL_Renderer *renderer, const ImDrawData *data);
