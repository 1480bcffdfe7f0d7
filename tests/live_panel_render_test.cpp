// The panels' renderer: which triangle pairs it fills as boxes, and that a frame of panels it
// draws looks as the interface library's own SDL backend draws it.
#include <SDL.h>
#include <backends/imgui_impl_sdlrenderer.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tools/live/panel_render.h"

namespace {

ImDrawVert Vertex(float x, float y, float u, float v, ImU32 color) {
    ImDrawVert vertex;
    vertex.pos = ImVec2(x, y);
    vertex.uv = ImVec2(u, v);
    vertex.col = color;
    return vertex;
}

TEST(PanelRender, PairsThatAreBoxesAreFoundAndNoOthers) {
    const ImU32 grey = IM_COL32(40, 40, 40, 255);
    struct Case {
        const char *what;
        std::vector<ImDrawVert> vertices;
        std::vector<ImDrawIdx> idx;
        bool box;
    };
    const Case cases[] = {
        {"a box as the library makes it",
         {Vertex(10, 20, .5f, .5f, grey), Vertex(30, 20, .5f, .5f, grey), Vertex(30, 50, .5f, .5f, grey),
          Vertex(10, 50, .5f, .5f, grey)},
         {0, 1, 2, 0, 2, 3},
         true},
        {"a box begun down its left side",
         {Vertex(10, 20, .5f, .5f, grey), Vertex(10, 50, .5f, .5f, grey), Vertex(30, 50, .5f, .5f, grey),
          Vertex(30, 20, .5f, .5f, grey)},
         {0, 1, 2, 0, 2, 3},
         true},
        {"a gradient",
         {Vertex(10, 20, .5f, .5f, grey), Vertex(30, 20, .5f, .5f, grey), Vertex(30, 50, .5f, .5f, 0xFFFFFFFF),
          Vertex(10, 50, .5f, .5f, grey)},
         {0, 1, 2, 0, 2, 3},
         false},
        {"a letter (texels across it)",
         {Vertex(10, 20, .1f, .1f, grey), Vertex(30, 20, .2f, .1f, grey), Vertex(30, 50, .2f, .3f, grey),
          Vertex(10, 50, .1f, .3f, grey)},
         {0, 1, 2, 0, 2, 3},
         false},
        {"a slanted quad",
         {Vertex(10, 20, .5f, .5f, grey), Vertex(30, 25, .5f, .5f, grey), Vertex(30, 50, .5f, .5f, grey),
          Vertex(10, 50, .5f, .5f, grey)},
         {0, 1, 2, 0, 2, 3},
         false},
        {"two triangles of a fan",
         {Vertex(10, 20, .5f, .5f, grey), Vertex(30, 20, .5f, .5f, grey), Vertex(30, 50, .5f, .5f, grey),
          Vertex(10, 50, .5f, .5f, grey)},
         {0, 1, 2, 2, 3, 0},
         false},
        {"an index past the vertices",
         {Vertex(10, 20, .5f, .5f, grey), Vertex(30, 20, .5f, .5f, grey), Vertex(30, 50, .5f, .5f, grey)},
         {0, 1, 2, 0, 2, 3},
         false},
        {"an empty box",
         {Vertex(10, 20, .5f, .5f, grey), Vertex(10, 20, .5f, .5f, grey), Vertex(10, 50, .5f, .5f, grey),
          Vertex(10, 50, .5f, .5f, grey)},
         {0, 1, 2, 0, 2, 3},
         false},
    };
    for (const Case &c : cases) {
        WbSolidBox box;
        bool found = wb_SolidBox(c.vertices.data(), (int)c.vertices.size(), c.idx.data(), &box);
        EXPECT_EQ(found, c.box) << c.what;
        if (found) {
            EXPECT_EQ(box.x0, 10);
            EXPECT_EQ(box.y0, 20);
            EXPECT_EQ(box.x1, 30);
            EXPECT_EQ(box.y1, 50);
            EXPECT_EQ(box.color, grey);
        }
    }
}

// A software renderer drawing into a picture of its own: no window needed.
struct Canvas {
    SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer *renderer = SDL_CreateSoftwareRenderer(surface);
    ~Canvas() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void Clear() {
        SDL_SetRenderDrawColor(renderer, 90, 30, 10, 255);  // a picture under the panels
        SDL_RenderClear(renderer);
    }
    std::vector<Uint32> Pixels() const {
        const Uint32 *p = (const Uint32 *)surface->pixels;
        return std::vector<Uint32>(p, p + surface->w * surface->h);
    }
};

TEST(PanelRender, DrawsWhatTheLibrarysBackendDraws) {
    Canvas canvas;
    ASSERT_TRUE(canvas.renderer) << SDL_GetError();
    ImGuiContext *context = ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(320, 240);
    io.DeltaTime = 1.0f / 60;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 0;
    ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w = 0.88f;  // blended boxes as well as opaque ones
    ASSERT_TRUE(ImGui_ImplSDLRenderer_Init(canvas.renderer));
    for (int frame = 0; frame < 2; frame++) {  // the second frame has the windows' sizes settled
        ImGui_ImplSDLRenderer_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(8, 8));
        ImGui::SetNextWindowSize(ImVec2(200, 150));
        ImGui::Begin("Graph");
        ImGui::Text("frame 329 us");
        ImGui::Button("Write back");
        static float k = 0.5f;
        ImGui::SliderFloat("k", &k, 0, 1);
        ImGui::ColorButton("c", ImVec4(1, 0.5f, 0, 1));
        ImGui::End();
        ImGui::GetForegroundDrawList()->AddCircleFilled(ImVec2(260, 180), 30, IM_COL32(0, 200, 255, 160));
        ImGui::Render();
    }
    canvas.Clear();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    std::vector<Uint32> theirs = canvas.Pixels();
    canvas.Clear();
    wb_RenderPanels(canvas.renderer, ImGui::GetDrawData());
    std::vector<Uint32> ours = canvas.Pixels();
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui::DestroyContext(context);
    // Blending a box by a fill and by a stretched copy may round a channel apart by one.
    int worst = 0;
    long differing = 0;
    for (size_t i = 0; i < ours.size(); i++) {
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8)
            d = std::max(d, std::abs((int)(ours[i] >> shift & 255) - (int)(theirs[i] >> shift & 255)));
        worst = std::max(worst, d);
        differing += d != 0;
    }
    EXPECT_LE(worst, 2) << differing << " pixels differ";
    long covered = std::count_if(ours.begin(), ours.end(), [&](Uint32 p) { return p != ours[0]; });
    EXPECT_GT(covered, 200 * 150 / 2) << "the panel was not drawn";
}

}  // namespace
