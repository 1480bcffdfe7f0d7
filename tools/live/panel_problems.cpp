/*
 * Keeps a cached copy of the session's problems and draws it as a window whose title sums them up.
 * A draw first compares the session's error and reload count with the panel's copies; a difference
 * forces a fresh read, otherwise the cache is renewed when its countdown runs out. Window state
 * and title colours are set before Begin, since they apply to the window it opens. The raise flag
 * carries a request to open the window and is cleared once used.
 */
#include "tools/live/panel_problems.h"

#include <imgui.h>

#include <cstdio>

enum { WB_PROBLEMS_REFRESH_DRAWS = 15 };  // about four reads a second at 60 frames a second

static void Refresh(const LiveSession &session, ProblemsPanel *panel) {
    panel->problems = session.Problems();
    panel->lines.clear();
    // Kept index for index with problems, so one that names no script line still gets an empty
    // string.
    for (const LiveProblem &p : panel->problems) panel->lines.push_back(p.line > 0 ? session.ScriptLine(p.line) : "");
    panel->refreshIn = WB_PROBLEMS_REFRESH_DRAWS;
}

// With an error present the number counts warnings too: one error and two warnings give "Error
// (3)". The ### part keeps the window's identity while the visible text changes.
void wb_ProblemsTitle(const std::vector<LiveProblem> &problems, char *title, int size) {
    int errors = 0, warnings = 0;
    for (const LiveProblem &p : problems) (p.error ? errors : warnings)++;
    if (errors)
        snprintf(title, (size_t)size, "Error (%d)###Problems", (int)problems.size());
    else if (warnings)
        snprintf(title, (size_t)size, "Problems: %d warning%s###Problems", warnings, warnings == 1 ? "" : "s");
    else
        snprintf(title, (size_t)size, "Problems (0)###Problems");
}

void wb_DrawProblems(const LiveSession &session, ProblemsPanel *panel) {
    if (session.LastError() != panel->error || session.Reloads() != panel->reloads) {
        // Compared before the copy below is overwritten; afterwards a new error could not be told
        // from the old one. A reload that repeats the same error does not raise the window.
        panel->raise = !session.LastError().empty() && session.LastError() != panel->error;
        panel->error = session.LastError();
        panel->reloads = session.Reloads();
        panel->refreshIn = 0;
    }
    if (--panel->refreshIn <= 0) Refresh(session, panel);
    // The first warnings of the run open the panel once; later ones show in its title.
    if (!panel->warningsShown && !panel->problems.empty()) {
        panel->warningsShown = true;
        panel->raise = true;
    }

    bool error = !panel->error.empty();
    ImGui::SetNextWindowCollapsed(true, ImGuiCond_FirstUseEver);  // its title counts; an error opens it
    if (panel->raise) {
        // Set after the first-use collapse above, so this unconditional request is the one that
        // holds.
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
    wb_ProblemsTitle(panel->problems, title, sizeof title);
    bool open = ImGui::Begin(title);
    // Popped straight after Begin has drawn the title bar; the count is 0 when nothing was pushed.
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
