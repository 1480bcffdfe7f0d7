/*
 * Walks the interface's draw lists in order and sends them to SDL, picking out index groups that
 * form plain boxes. Consecutive triangles that are not boxes gather in a run, which is handed over
 * before the next box is filled and at the end of the command, so the painting order is kept. The
 * viewport and clip rectangle are shared renderer state: both are saved before the first command
 * and put back after the last. The draw colour and blend mode are left as the last fill set them.
 */
#include "tools/live/panel_render.h"

#include <SDL.h>

#include <algorithm>

// The caller must have six readable indices at idx. Indices 0,1,2,0,2,3 pass the sharing test with
// d as vertex 3; the corners may run round the box in either direction, which is why two layouts
// are tried below.
bool wb_SolidBox(const ImDrawVert *vertices, int vertexCount, const ImDrawIdx *idx, WbSolidBox *box) {
    // Two triangles sharing their first and third corners: a, b, c then a, c, d.
    if (idx[3] != idx[0] || idx[4] != idx[2]) return false;
    for (int i = 0; i < 6; i++)
        if (idx[i] >= vertexCount) return false;
    const ImDrawVert &a = vertices[idx[0]], &b = vertices[idx[1]], &c = vertices[idx[2]], &d = vertices[idx[5]];
    if (a.col != b.col || a.col != c.col || a.col != d.col) return false;
    // Equal texture coordinates mean that one texel colours the whole area. Glyphs and images vary
    // across their corners, fail here and stay textured triangles.
    if (a.uv.x != b.uv.x || a.uv.x != c.uv.x || a.uv.x != d.uv.x) return false;
    if (a.uv.y != b.uv.y || a.uv.y != c.uv.y || a.uv.y != d.uv.y) return false;
    // a and c at opposite corners, b and d at the other two, the sides along the axes.
    bool rowFirst = a.pos.y == b.pos.y && b.pos.x == c.pos.x && c.pos.y == d.pos.y && d.pos.x == a.pos.x;
    bool columnFirst = a.pos.x == b.pos.x && b.pos.y == c.pos.y && c.pos.x == d.pos.x && d.pos.y == a.pos.y;
    if (!rowFirst && !columnFirst) return false;
    box->x0 = std::min(a.pos.x, c.pos.x);
    box->x1 = std::max(a.pos.x, c.pos.x);
    box->y0 = std::min(a.pos.y, c.pos.y);
    box->y1 = std::max(a.pos.y, c.pos.y);
    box->color = a.col;
    // A box without width or height is refused, though *box has been written by then; its content
    // counts only when the result is true.
    return box->x0 < box->x1 && box->y0 < box->y1;
}

namespace {

// The colour is unpacked from the low byte up: 0x800000FF is red 255, green 0, blue 0, alpha 128,
// and so is blended. Alpha 255 needs no blending, and alpha 0 would change nothing.
void Fill(SDL_Renderer *renderer, const WbSolidBox &box) {
    Uint8 alpha = (Uint8)(box.color >> 24);
    if (alpha == 0) return;
    SDL_SetRenderDrawColor(renderer, (Uint8)box.color, (Uint8)(box.color >> 8), (Uint8)(box.color >> 16), alpha);
    SDL_SetRenderDrawBlendMode(renderer, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_FRect r = {box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
    SDL_RenderFillRectF(renderer, &r);
}

void Triangles(SDL_Renderer *renderer, SDL_Texture *texture, const ImDrawVert *vertices, int vertexCount,
               const ImDrawIdx *idx, int count) {
    // Two boxes in a row leave an empty run between them, which ends here.
    if (count <= 0) return;
    const char *base = (const char *)vertices;
    SDL_RenderGeometryRaw(renderer, texture, (const float *)(base + IM_OFFSETOF(ImDrawVert, pos)),
                          (int)sizeof(ImDrawVert), (const SDL_Color *)(base + IM_OFFSETOF(ImDrawVert, col)),
                          (int)sizeof(ImDrawVert), (const float *)(base + IM_OFFSETOF(ImDrawVert, uv)),
                          (int)sizeof(ImDrawVert), vertexCount, idx, count, (int)sizeof(ImDrawIdx));
}

}  // namespace

void wb_RenderPanels(SDL_Renderer *renderer, const ImDrawData *data) {
    // A scale the renderer was given already applies to what is drawn; else the display's own.
    float rendererScaleX = 1, rendererScaleY = 1;
    SDL_RenderGetScale(renderer, &rendererScaleX, &rendererScaleY);
    // Chosen for each axis so that scaling is not applied twice: with a renderer scale of 1 and a
    // framebuffer scale of 2, a display 640 wide gives a width of 1280.
    ImVec2 scale(rendererScaleX == 1 ? data->FramebufferScale.x : 1, rendererScaleY == 1 ? data->FramebufferScale.y : 1);
    int width = (int)(data->DisplaySize.x * scale.x), height = (int)(data->DisplaySize.y * scale.y);
    if (width <= 0 || height <= 0) return;
    SDL_Rect oldViewport, oldClip;
    bool oldClipOn = SDL_RenderIsClipEnabled(renderer) == SDL_TRUE;
    SDL_RenderGetViewport(renderer, &oldViewport);
    SDL_RenderGetClipRect(renderer, &oldClip);
    SDL_RenderSetViewport(renderer, nullptr);
    ImVec2 origin = data->DisplayPos;
    for (int n = 0; n < data->CmdListsCount; n++) {
        const ImDrawList *list = data->CmdLists[n];
        for (const ImDrawCmd &cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // The reset value is a marker, not a function that can be called.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            float x0 = std::max((cmd.ClipRect.x - origin.x) * scale.x, 0.0f);
            float y0 = std::max((cmd.ClipRect.y - origin.y) * scale.y, 0.0f);
            float x1 = std::min((cmd.ClipRect.z - origin.x) * scale.x, (float)width);
            float y1 = std::min((cmd.ClipRect.w - origin.y) * scale.y, (float)height);
            if (x1 <= x0 || y1 <= y0) continue;
            SDL_Rect clip = {(int)x0, (int)y0, (int)(x1 - x0), (int)(y1 - y0)};
            SDL_RenderSetClipRect(renderer, &clip);
            // The command's indices count from its own vertex offset, so the vertices left after
            // that offset are the bound for them.
            const ImDrawVert *vertices = list->VtxBuffer.Data + cmd.VtxOffset;
            int vertexCount = list->VtxBuffer.Size - (int)cmd.VtxOffset;
            const ImDrawIdx *idx = list->IdxBuffer.Data + cmd.IdxOffset;
            int count = (int)cmd.ElemCount, run = 0;
            SDL_Texture *texture = (SDL_Texture *)cmd.GetTexID();
            // Boxes filled as they come, the triangles between them handed over in runs, so
            // that what is drawn later still covers what was drawn before.
            for (int i = 0; i + 6 <= count;) {
                WbSolidBox box;
                if (wb_SolidBox(vertices, vertexCount, idx + i, &box)) {
                    // With a triangle at index 0 and a box at 3, the three indices before the box
                    // are drawn first, then the box, and the next run starts at 9.
                    Triangles(renderer, texture, vertices, vertexCount, idx + run, i - run);
                    Fill(renderer, box);
                    i += 6;
                    run = i;
                } else {
                    i += 3;
                }
            }
            // Also covers the last triangle, which the loop cannot test as a box with fewer than
            // six indices left.
            Triangles(renderer, texture, vertices, vertexCount, idx + run, count - run);
        }
    }
    SDL_RenderSetViewport(renderer, &oldViewport);
    SDL_RenderSetClipRect(renderer, oldClipOn ? &oldClip : nullptr);
}
