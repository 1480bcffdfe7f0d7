#include "tools/live/panel_values.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graph/plugin.h"
#include "tools/live/panel_tree.h"

namespace {

const PlugInEntry *Chosen(const LiveSession &session, const ValuesPanel *panel) {
    const PlugInEntry *list = session.SceneList();
    if (!list || !panel->label[0]) return nullptr;
    const PlugInEntry *e = wb_FindLabel(list, panel->label, strlen(panel->label));
    return e && dynamic_cast<Value *>(e->instance) ? e : nullptr;
}

// The statement's value at scene times now .. now + span, asked of the player, which puts its
// clock back. A request that fails leaves the rest of the curve out.
void AskFuture(LiveSession &session, ValuesPanel *panel, PlugIn *value, double now) {
    panel->futureFailed =
        !session.AskAhead(value, now, now + WB_VALUE_SPAN_SECONDS, WB_VALUE_FUTURE, panel->future);
}

}  // namespace

void wb_ValuesSceneChange(ValuesPanel *panel, int fromScene, int toScene) {
    if (fromScene > 0 && fromScene < 128) memcpy(panel->sceneLabels[fromScene], panel->label, WB_LABEL_SIZE);
    if (toScene > 0 && toScene < 128 && panel->sceneLabels[toScene][0])
        memcpy(panel->label, panel->sceneLabels[toScene], WB_LABEL_SIZE);
}

void wb_SampleValue(const LiveSession &session, ValuesPanel *panel) {
    if (session.Scene() != panel->scene) wb_ValuesSceneChange(panel, panel->scene, session.Scene());
    const PlugInEntry *entry = Chosen(session, panel);
    double t = session.SceneSeconds();
    bool newest = panel->count > 0;
    double last = newest ? panel->times[(panel->head + WB_VALUE_HISTORY - 1) % WB_VALUE_HISTORY] : 0;
    if (entry != panel->entry || session.SceneList() != panel->list || session.Reloads() != panel->reloads ||
        session.Scene() != panel->scene || (newest && t < last)) {
        panel->entry = entry;
        panel->list = session.SceneList();
        panel->reloads = session.Reloads();
        panel->scene = session.Scene();
        panel->head = panel->count = 0;
        panel->stateless = entry && wb_Stateless(entry, panel->list);
        newest = false;
    }
    if (!entry || (newest && t == last)) return;  // paused: nothing new
    panel->times[panel->head] = t;
    panel->values[panel->head] = entry->instance->meter.value;
    panel->head = (panel->head + 1) % WB_VALUE_HISTORY;
    panel->count = std::min(panel->count + 1, (int)WB_VALUE_HISTORY);
}

void wb_DrawValues(LiveSession &session, ValuesPanel *panel, float scale) {
    if (!ImGui::Begin("Values")) {
        ImGui::End();
        return;
    }
    const PlugInEntry *list = session.SceneList();
    ImGui::SetNextItemWidth(160 * scale);
    if (ImGui::BeginCombo("statement", panel->label[0] ? panel->label : "(choose a value)")) {
        for (const PlugInEntry *e = list; e; e = e->next) {
            // Values only, each label once: the first of a label is the one the scene uses.
            if (!dynamic_cast<Value *>(e->instance) || wb_FindLabel(list, e->label, strlen(e->label)) != e) continue;
            if (ImGui::Selectable(e->label, strcmp(e->label, panel->label) == 0))
                snprintf(panel->label, sizeof panel->label, "%s", e->label);
        }
        ImGui::EndCombo();
    }
    const PlugInEntry *entry = panel->entry;
    if (!entry) {
        if (panel->label[0])
            ImGui::TextDisabled("'%s' is no value of the scene on screen.", panel->label);
        else
            ImGui::TextDisabled("Choose a value statement.");
        ImGui::End();
        return;
    }
    double now = session.SceneSeconds();
    ImGui::SameLine();
    ImGui::Text("%s  now %.4g at %.2f s", entry->type, entry->instance->meter.value, now);
    if (panel->stateless) AskFuture(session, panel, entry->instance, now);

    // The plot: scene time across, the values' range up.
    ImVec2 origin = ImGui::GetCursorScreenPos();
    ImVec2 size(std::max(ImGui::GetContentRegionAvail().x, 50.0f),
                std::max(ImGui::GetContentRegionAvail().y - ImGui::GetTextLineHeightWithSpacing(), 40.0f * scale));
    ImGui::InvisibleButton("##plot", size);
    ImDrawList *draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin, ImVec2(origin.x + size.x, origin.y + size.y), IM_COL32(20, 22, 26, 255));
    double from = now - WB_VALUE_SPAN_SECONDS, to = now + WB_VALUE_SPAN_SECONDS;
    float low = INFINITY, high = -INFINITY;
    int first = 0;  // history entries before from are left out
    for (int i = 0; i < panel->count; i++) {
        int at = (panel->head - panel->count + i + WB_VALUE_HISTORY) % WB_VALUE_HISTORY;
        if (panel->times[at] < from) {
            first = i + 1;
            continue;
        }
        low = std::min(low, panel->values[at]), high = std::max(high, panel->values[at]);
    }
    bool future = panel->stateless && !panel->futureFailed;
    for (int i = 0; future && i < WB_VALUE_FUTURE; i++)
        if (std::isfinite(panel->future[i])) low = std::min(low, panel->future[i]), high = std::max(high, panel->future[i]);
    if (!(low <= high)) low = high = 0;
    if (high - low < 1e-6f) low -= 0.5f, high += 0.5f;
    float margin = (high - low) * 0.08f;
    low -= margin, high += margin;
    auto x = [&](double t) { return origin.x + (float)((t - from) / (to - from)) * size.x; };
    auto y = [&](float v) { return origin.y + size.y - (v - low) / (high - low) * size.y; };

    if (low < 0 && high > 0) draw->AddLine(ImVec2(origin.x, y(0)), ImVec2(origin.x + size.x, y(0)), IM_COL32(70, 70, 80, 255));
    float nowX = x(now);
    draw->AddLine(ImVec2(nowX, origin.y), ImVec2(nowX, origin.y + size.y), IM_COL32(255, 80, 60, 255));
    std::vector<ImVec2> &points = panel->points;
    points.clear();
    for (int i = first; i < panel->count; i++) {
        int at = (panel->head - panel->count + i + WB_VALUE_HISTORY) % WB_VALUE_HISTORY;
        points.push_back(ImVec2(x(panel->times[at]), y(panel->values[at])));
    }
    if (points.size() >= 2)
        draw->AddPolyline(points.data(), (int)points.size(), IM_COL32(250, 200, 70, 255), 0,
                          1.5f * scale);
    if (future) {
        points.clear();
        for (int i = 0; i < WB_VALUE_FUTURE; i++) {
            points.push_back(ImVec2(x(now + WB_VALUE_SPAN_SECONDS * i / (WB_VALUE_FUTURE - 1)), y(panel->future[i])));
        }
        draw->AddPolyline(points.data(), WB_VALUE_FUTURE, IM_COL32(90, 200, 240, 255), 0, 1.5f * scale);
    }
    char text[32];
    snprintf(text, sizeof text, "%.4g", high);
    draw->AddText(ImVec2(origin.x + 3, origin.y + 1), IM_COL32(160, 160, 170, 255), text);
    snprintf(text, sizeof text, "%.4g", low);
    draw->AddText(ImVec2(origin.x + 3, origin.y + size.y - ImGui::GetFontSize() - 1), IM_COL32(160, 160, 170, 255), text);
    if (panel->stateless)
        ImGui::TextDisabled(panel->futureFailed ? "past: as drawn; the next 5 s could not be asked"
                                                : "past (yellow): as drawn; next 5 s (blue): asked ahead");
    else
        ImGui::TextDisabled("past: as drawn; no look ahead: it keeps state (key, selector, switcher) or reads one");
    ImGui::End();
}
