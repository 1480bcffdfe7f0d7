#include "tools/live/workbench.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "tools/live/key_taps.h"
#include "tools/live/panel_actions.h"
#include "tools/live/panel_graph.h"
#include "tools/live/panel_layout.h"
#include "tools/live/panel_problems.h"
#include "tools/live/panel_render.h"
#include "tools/live/panel_timeline.h"
#include "tools/live/panel_values.h"
#include "tools/live/write_back.h"

namespace {

// The panels' text sizes: the interface library's own font, made at 13 px (legible in a
// 640 x 480 window) and larger for large windows, chosen by the window's size.
const float WB_FONT_PIXELS = 13.0f;
const float WB_SCALES[] = {1.0f, 1.5f, 2.0f};
enum { WB_SCALE_COUNT = 3 };
const float WB_REFERENCE_WIDTH = 1280, WB_REFERENCE_HEIGHT = 800;  // scale 1 up to about this

int ScaleFor(int width, int height) {
    float s = std::min(width / WB_REFERENCE_WIDTH, height / WB_REFERENCE_HEIGHT);
    return s < 1.25f ? 0 : s < 1.75f ? 1 : 2;
}

// Makes every missing folder of path's parent, as mkdir -p does.
void MakeParents(const std::string &path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);  // one that exists already fails harmlessly
}

// The panels' boxes in the layout file, as a section of the interface library's own:
// "[BrumtolinLayout][boxes]" then a line a panel.
void *LayoutOpen(ImGuiContext *, ImGuiSettingsHandler *handler, const char *) { return handler->UserData; }

void LayoutLine(ImGuiContext *, ImGuiSettingsHandler *, void *layout, const char *line) {
    wb_LayoutRead((WbLayout *)layout, line);
}

void LayoutWrite(ImGuiContext *, ImGuiSettingsHandler *handler, ImGuiTextBuffer *out) {
    out->append("[BrumtolinLayout][boxes]\n");
    char line[96];
    for (int i = 0; i < WB_PANEL_COUNT; i++) {
        wb_LayoutWrite(*(const WbLayout *)handler->UserData, i, line, sizeof line);
        out->appendf("%s\n", line);
    }
    out->append("\n");
}

// The panel's window as the interface library names it (the problems panel's title changes).
ImGuiWindow *PanelWindow(int panel) {
    char name[32];
    snprintf(name, sizeof name, panel == WB_PANEL_PROBLEMS ? "###%s" : "%s", wb_PanelName(panel));
    return ImGui::FindWindowByName(name);
}

// Before the panel's Begin: its box when the panels are to be placed.
void Place(const WbLayout &layout, int panel, float scale) {
    if (!layout.place) return;
    WbBox b = wb_LayoutPlace(layout, panel, 160 * scale, 60 * scale);
    ImGui::SetNextWindowPos(ImVec2(b.x, b.y));
    ImGui::SetNextWindowSize(ImVec2(b.w, b.h));
}

// After the panels: placed, or the boxes the scene maker left them in taken as the layout.
void NoteBoxes(WbLayout *layout) {
    if (layout->place) {
        layout->place = false;
        return;
    }
    for (int i = 0; i < WB_PANEL_COUNT; i++)
        if (const ImGuiWindow *w = PanelWindow(i)) wb_LayoutNote(layout, i, {w->Pos.x, w->Pos.y, w->SizeFull.x, w->SizeFull.y});
}

}  // namespace

std::string wb_LayoutPath(const char *xdgConfigHome, const char *home) {
    // Only an absolute $XDG_CONFIG_HOME counts; a relative one is to be ignored.
    if (xdgConfigHome && xdgConfigHome[0] == '/') return std::string(xdgConfigHome) + "/brumtolin/live-layout.ini";
    if (home && home[0]) return std::string(home) + "/.config/brumtolin/live-layout.ini";
    return "";
}

struct WorkbenchParts {
    ImGuiContext *context = nullptr;
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    std::string layoutPath;  // io.IniFilename points into it
    ImFont *fonts[WB_SCALE_COUNT] = {};
    ImGuiStyle baseStyle;
    int scaleIndex = -1;
    // The pointer as the window's motion events place it: the backend asks the system for it,
    // which some X servers answer with a stale place.
    bool pointerIn = false;
    float pointerX = 0, pointerY = 0;
    WbKeyTaps taps;
    WbActions actions;
    WbLayout layout;
    ProblemsPanel problems;
    TimelinePanel timeline;
    GraphPanel graph;
    ValuesPanel values;
    std::string written;
    std::string writeReport;
    // BRUMTOLIN_STATS=1: a few drawings after the panels are placed, where they and their
    // controls are, on standard error (for scripts that drive the window).
    bool report = false;
    int reportIn = 0;
    const PlugInEntry *reportedList = nullptr;  // the scene the last report was of
};

namespace {

void Report(WorkbenchParts &p) {
    const ImGuiIO &io = ImGui::GetIO();
    std::string line = "live: panels in " + std::to_string((int)io.DisplaySize.x) + "x" + std::to_string((int)io.DisplaySize.y) + ":";
    for (int i = 0; i < WB_PANEL_COUNT; i++)
        if (const ImGuiWindow *w = PanelWindow(i)) {
            char box[96];
            snprintf(box, sizeof box, " %s %.0f %.0f %.0f %.0f;", wb_PanelName(i), w->Pos.x, w->Pos.y, w->Size.x, w->Size.y);
            line += box;
        }
    fprintf(stderr, "%s\n", line.c_str());
    for (const WbSpot &spot : p.graph.spots) fprintf(stderr, "live: control %.0f %.0f %s\n", spot.x, spot.y, spot.what.c_str());
    p.graph.spots.clear();
}

}  // namespace

Workbench::Workbench(LiveSession *session) : session(session), parts(new WorkbenchParts) {}

Workbench::~Workbench() { Detach(); }

void Workbench::Attach(void *window, void *renderer) {
    Detach();
    WorkbenchParts &p = *parts;
    p.window = (SDL_Window *)window;
    p.renderer = (SDL_Renderer *)renderer;
    IMGUI_CHECKVERSION();
    p.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(p.context);
    ImGuiIO &io = ImGui::GetIO();
    p.layoutPath = wb_LayoutPath(getenv("XDG_CONFIG_HOME"), getenv("HOME"));
    if (!p.layoutPath.empty()) MakeParents(p.layoutPath);
    io.IniFilename = p.layoutPath.empty() ? nullptr : p.layoutPath.c_str();
    wb_LayoutReset(&p.layout);
    p.layout.width = p.layout.height = 0;
    ImGuiSettingsHandler handler;
    handler.TypeName = "BrumtolinLayout";
    handler.TypeHash = ImHashStr("BrumtolinLayout");
    handler.ReadOpenFn = LayoutOpen;
    handler.ReadLineFn = LayoutLine;
    handler.WriteAllFn = LayoutWrite;
    handler.UserData = &p.layout;
    p.context->SettingsHandlers.push_back(handler);
    for (int i = 0; i < WB_SCALE_COUNT; i++) {
        ImFontConfig font;
        font.SizePixels = WB_FONT_PIXELS * WB_SCALES[i];
        p.fonts[i] = io.Fonts->AddFontDefault(&font);
    }
    ImGui::StyleColorsDark();
    ImGuiStyle &style = ImGui::GetStyle();
    // Square corners: a rounded box is a fan of triangles that a software renderer fills pixel
    // by pixel, a square one a rectangle it fills in a stroke (panel_render.h).
    style.WindowRounding = style.ChildRounding = style.PopupRounding = 0;
    style.ScrollbarRounding = style.TabRounding = style.GrabRounding = style.FrameRounding = 0;
    // Opaque panels: a software renderer fills an opaque box as a straight copy, a see-through
    // one pixel by pixel.
    style.Colors[ImGuiCol_WindowBg].w = 1.0f;
    p.baseStyle = style;
    p.scaleIndex = -1;
    ImGui_ImplSDL2_InitForSDLRenderer(p.window);
    ImGui_ImplSDLRenderer_Init(p.renderer);
    wb_GraphAttach(&p.graph, p.renderer);
    p.timeline.envelope.Start(session->Folder() + "/brumtolin.mp3");
    const char *stats = getenv("BRUMTOLIN_STATS");
    p.report = stats && strcmp(stats, "1") == 0;
}

void Workbench::Detach() {
    WorkbenchParts &p = *parts;
    p.timeline.envelope.Stop();
    if (!p.context) return;
    ImGui::SetCurrentContext(p.context);
    wb_GraphDetach(&p.graph);
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(p.context);  // writes the layout
    p.context = nullptr;
    p.window = nullptr;
    p.renderer = nullptr;
}

bool Workbench::Event(const void *event) {
    const SDL_Event *e = (const SDL_Event *)event;
    WorkbenchParts &p = *parts;
    if (!p.context) return false;
    if ((e->type == SDL_KEYDOWN || e->type == SDL_KEYUP) && e->key.keysym.sym == SDLK_F1) {
        if (e->type == SDL_KEYDOWN && !e->key.repeat) shown = !shown;
        return true;
    }
    if ((e->type == SDL_KEYDOWN || e->type == SDL_KEYUP) && e->key.keysym.sym == SDLK_F2) {
        if (e->type == SDL_KEYDOWN && !e->key.repeat) wb_LayoutReset(&p.layout);
        return true;
    }
    ImGui::SetCurrentContext(p.context);
    const ImGuiIO &io = ImGui::GetIO();
    switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Key states always, so that none stays held while the panels are hidden.
        if (p.taps.Pass(*e)) ImGui_ImplSDL2_ProcessEvent(e);
        return shown && io.WantCaptureKeyboard;
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
        if (!shown) return false;
        ImGui_ImplSDL2_ProcessEvent(e);
        return io.WantTextInput || io.WantCaptureKeyboard;
    case SDL_MOUSEMOTION:
        p.pointerIn = true;
        p.pointerX = (float)e->motion.x;
        p.pointerY = (float)e->motion.y;
        return shown && io.WantCaptureMouse;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        if (!shown) return false;
        ImGui_ImplSDL2_ProcessEvent(e);
        return io.WantCaptureMouse;
    case SDL_WINDOWEVENT:
        if (e->window.event == SDL_WINDOWEVENT_LEAVE) p.pointerIn = false;
        ImGui_ImplSDL2_ProcessEvent(e);
        return false;
    default: return false;
    }
}

void Workbench::Draw() {
    WorkbenchParts &p = *parts;
    if (!p.context) return;
    ImGui::SetCurrentContext(p.context);
    auto pass = [](const SDL_Event &e) { ImGui_ImplSDL2_ProcessEvent(&e); };
    if (!shown) {
        p.taps.Flush(pass);  // no frame to see them: the held releases go now
        return;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(p.window, &w, &h);
    int scaleIndex = ScaleFor(w, h);
    if (scaleIndex != p.scaleIndex) {
        p.scaleIndex = scaleIndex;
        ImGui::GetStyle() = p.baseStyle;
        ImGui::GetStyle().ScaleAllSizes(WB_SCALES[scaleIndex]);
        ImGui::GetIO().FontDefault = p.fonts[scaleIndex];
    }
    float scale = WB_SCALES[scaleIndex];
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::GetIO().MousePos = p.pointerIn ? ImVec2(p.pointerX, p.pointerY) : ImVec2(-FLT_MAX, -FLT_MAX);
    ImGui::NewFrame();
    wb_LayoutResize(&p.layout, (int)ImGui::GetIO().DisplaySize.x, (int)ImGui::GetIO().DisplaySize.y);
    // Again when the panels are placed or another scene's graph shows; the tables' columns
    // settle within a few drawings.
    if (p.layout.place || session->SceneList() != p.reportedList) p.reportIn = 5;
    p.reportedList = session->SceneList();
    p.graph.noteSpots = p.report && p.reportIn == 1;
    wb_SampleValue(*session, &p.values);
    Place(p.layout, WB_PANEL_TIMELINE, scale);
    wb_DrawTimeline(*session, &p.timeline, &p.actions, scale);
    Place(p.layout, WB_PANEL_GRAPH, scale);
    wb_DrawGraph(*session, &p.graph, &p.actions, scale);
    for (WbNumber &n : p.graph.changed) p.actions.numbers.push_back(std::move(n));
    p.graph.changed.clear();
    Place(p.layout, WB_PANEL_VALUES, scale);
    wb_DrawValues(*session, &p.values, scale);
    Place(p.layout, WB_PANEL_PROBLEMS, scale);
    wb_DrawProblems(*session, &p.problems);
    NoteBoxes(&p.layout);
    if (p.reportIn > 0 && --p.reportIn == 0 && p.report) Report(p);
    p.graph.noteSpots = false;
    ImGui::Render();
    wb_RenderPanels(p.renderer, ImGui::GetDrawData());
    p.taps.Flush(pass);
}

void Workbench::Apply() {
    WorkbenchParts &p = *parts;
    WbActions a = p.actions;
    p.actions = WbActions();
    if (a.pause >= 0) session->SetPaused(a.pause != 0);
    if (a.jumpKey) session->JumpToScene(a.jumpKey);
    if (a.seek) session->SeekTo(a.seekBytes);
    if (a.setLoop) session->SetLoop(a.loopFrom, a.loopTo);
    wb_ApplyNumbers(a.numbers);
    if (!a.numbers.empty()) session->AskRedraw();
    if (a.resetLayout) wb_LayoutReset(&p.layout);
    if (a.writeBack && !p.graph.tweaks.empty()) {
        std::string why, written;
        // The numbers are the scenes' on screen: a script saved since they were built is the scene
        // maker's newer edit, which the write-back must not overwrite.
        const std::string &built = session->BuiltScript();
        if (session->AnySceneStale()) {
            // A scene that failed its last build shows statements older than the script: their
            // lines may no longer be the ones a number belongs to.
            p.graph.writeMessage = "not written: a scene's new statements fail (see Problems); mend them first";
        } else if (wb_WriteScript(session->Folder() + "/brumtolin.plg", p.graph.tweaks, built.empty() ? nullptr : &built,
                           &written, &why)) {
            p.graph.writeMessage = "written: " + std::to_string(p.graph.tweaks.size()) + " number(s)";
            p.graph.tweaks.clear();
            p.written = written;
        } else {
            p.graph.writeMessage = "not written: " + why;
        }
        p.writeReport = p.graph.writeMessage;
    }
}

std::string Workbench::TakeWriteReport() {
    std::string report;
    report.swap(parts->writeReport);
    return report;
}

std::string Workbench::TakeWrittenScript() {
    std::string written;
    written.swap(parts->written);
    return written;
}
