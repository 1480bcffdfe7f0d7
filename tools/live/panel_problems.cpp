#include "tools/live/panel_problems.h"

#include <imgui.h>

#include <cstdio>

enum { WB_PROBLEMS_REFRESH_DRAWS = 15 };  // about four reads a second at 60 frames a second

static void Refresh(const LiveSession &session, ProblemsPanel *panel) {
    panel->problems = session.Problems();
    panel->lines.clear();
    for (const LiveProblem &p : panel->problems) panel->lines.push_back(p.line > 0 ? session.ScriptLine(p.line) : "");
    panel->refreshIn = WB_PROBLEMS_REFRESH_DRAWS;
}

void wb_DrawProblems(const LiveSession &session, ProblemsPanel *panel, float scale) {
    if (session.LastError() != panel->error || session.Reloads() != panel->reloads) {
        panel->raise = !session.LastError().empty() && session.LastError() != panel->error;
        panel->error = session.LastError();
        panel->reloads = session.Reloads();
        panel->refreshIn = 0;
    }
    if (--panel->refreshIn <= 0) Refresh(session, panel);

    bool error = !panel->error.empty();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(8 * scale, 8 * scale), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(display.x * 0.45f, display.y * 0.22f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowCollapsed(true, ImGuiCond_FirstUseEver);  // its title counts; an error opens it
    if (panel->raise) {
        ImGui::SetNextWindowCollapsed(false);
        ImGui::SetNextWindowFocus();
        panel->raise = false;
    }
    int colours = 0;
    if (error) {
        const ImVec4 red(0.62f, 0.08f, 0.08f, 1.0f), darkRed(0.40f, 0.05f, 0.05f, 1.0f);
        ImGui::PushStyleColor(ImGuiCol_TitleBg, darkRed);
        ImGui::PushStyleColor(ImGuiCol_TitleBgActive, red);
        ImGui::PushStyleColor(ImGuiCol_TitleBgCollapsed, darkRed);
        colours = 3;
    }
    char title[64];
    snprintf(title, sizeof title, "%s (%d)###Problems", error ? "Error" : "Problems", (int)panel->problems.size());
    bool open = ImGui::Begin(title);
    ImGui::PopStyleColor(colours);
    if (open) {
        if (panel->problems.empty()) ImGui::TextDisabled("No errors or warnings.");
        const ImVec4 errorText(1.0f, 0.45f, 0.40f, 1.0f), warningText(1.0f, 0.85f, 0.45f, 1.0f);
        const ImVec4 dim(0.62f, 0.62f, 0.66f, 1.0f);
        for (size_t i = 0; i < panel->problems.size(); i++) {
            const LiveProblem &p = panel->problems[i];
            ImGui::PushStyleColor(ImGuiCol_Text, p.error ? errorText : warningText);
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextUnformatted(p.text.c_str());
            ImGui::PopTextWrapPos();
            ImGui::PopStyleColor();
            if (p.line > 0) {
                ImGui::PushStyleColor(ImGuiCol_Text, dim);
                ImGui::Text("%6d | %s", p.line, panel->lines[i].c_str());
                ImGui::PopStyleColor();
            }
            ImGui::Spacing();
        }
    }
    ImGui::End();
}
