#include "tools/live/panel_graph.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graph/constant.h"
#include "graph/expr/calculator.h"
#include "graph/factory.h"
#include "graph/param_table.h"
#include "graph/plugin.h"
#include "video/screen.h"

void wb_GraphAttach(GraphPanel *panel, SDL_Renderer *renderer) {
    panel->thumbnail = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         WB_THUMB_WIDTH, WB_THUMB_HEIGHT);
    panel->thumbnailOf = nullptr;
}

void wb_GraphDetach(GraphPanel *panel) {
    if (panel->thumbnail) SDL_DestroyTexture(panel->thumbnail);
    panel->thumbnail = nullptr;
    panel->thumbnailOf = nullptr;
}

namespace {

// The table's least width: the five narrow columns and room for a few parameters beside them.
const float WB_GRAPH_MIN_TABLE_WIDTH = 560;

// The statement's own microseconds a frame: its plug-in's and those of the expressions written
// in it (each timed apart), nothing of the statements it asks.
double OwnMicros(const PlugInEntry *e) {
    if (!e->instance) return -1;
    double micros = LiveSession::Average(e->instance);
    for (PlugIn *p = e->inputs; p; p = p->next)
        if (p->entry && dynamic_cast<Calculator *>(p)) micros += LiveSession::Average(p);
    return micros;
}

// The inline number of the statement written as name=, the newest when private copies have
// several; nameLength counts the name without its '='.
Constant *NumberOf(const PlugInEntry *e, const char *name, size_t nameLength) {
    for (PlugIn *p = e->inputs; p; p = p->next) {
        if (p->entry) continue;
        Constant *c = dynamic_cast<Constant *>(p);
        if (c && c->param[0] == ' ' && strncmp(c->param + 1, name, nameLength) == 0 && c->param[nameLength + 1] == '=' &&
            c->param[nameLength + 2] == '\0')
            return c;
    }
    return nullptr;
}

// The write-back's list: one entry per statement line, name and list item, the newest value.
void AddTweak(GraphPanel *panel, int line, const char *name, int item, float k) {
    if (line <= 0) return;
    for (WbTweak &t : panel->tweaks)
        if (t.line == line && t.name == name && t.item == item) {
            t.value = k;
            return;
        }
    panel->tweaks.push_back({line, name, k, item});
}

// The pending write-back value of the statement's name= (with its '=') and list item, or nullptr.
const WbTweak *PendingTweak(const GraphPanel *panel, int line, const char *name, size_t length, int item) {
    for (const WbTweak &t : panel->tweaks)
        if (t.line == line && t.item == item && t.name.size() == length && t.name.compare(0, length, name, length) == 0)
            return &t;
    return nullptr;
}

// The limits the statement's table gives its parameter " name=" (any number when none).
const ParamLimits &LimitsOf(const PlugInEntry *e, const char *param) {
    static const ParamLimits any;
    const PlugInType *type = fac_Find(e->type);
    const ParamRow *row = type && type->params ? par_Find(type->params, param) : nullptr;
    return row ? row->limits : any;
}

// One number as a field following its limits: a list of named choices, a whole number or a
// fraction, kept in range. True when the scene maker changed it; *k is then the fitted value.
bool NumberField(const ParamLimits &limits, float *k, float scale) {
    if (limits.choices) {
        int at = par_NearestChoice(limits, *k);
        char shown[64];
        snprintf(shown, sizeof shown, "%d %s", limits.choices[at].value, limits.choices[at].name);
        ImGui::SetNextItemWidth(ImGui::CalcTextSize(shown).x + ImGui::GetFrameHeight() + 8 * scale);
        bool changed = false;
        if (ImGui::BeginCombo("##k", shown)) {
            for (int i = 0; i < limits.choiceCount; i++) {
                snprintf(shown, sizeof shown, "%d %s", limits.choices[i].value, limits.choices[i].name);
                if (ImGui::Selectable(shown, i == at) && i != at) {
                    *k = (float)limits.choices[i].value;
                    changed = true;
                }
            }
            ImGui::EndCombo();
        }
        return changed;
    }
    ImGui::SetNextItemWidth(56 * scale);
    bool bounded = limits.min < limits.max;
    if (limits.whole) {
        int n = (int)std::lround(*k);
        if (!ImGui::DragInt("##k", &n, 0.2f, bounded ? (int)limits.min : 0, bounded ? (int)limits.max : 0, "%d",
                            ImGuiSliderFlags_AlwaysClamp))
            return false;
        *k = par_Fit(limits, (float)n);
        return true;
    }
    float speed = std::max(0.01f, std::fabs(*k) * 0.01f);
    if (!ImGui::DragFloat("##k", k, speed, bounded ? limits.min : 0.0f, bounded ? limits.max : 0.0f, "%g",
                          ImGuiSliderFlags_AlwaysClamp))
        return false;
    *k = par_Fit(limits, *k);
    return true;
}

// The last item's centre as the control named what, when it can be clicked: inside the
// (scrolling) window it is drawn in.
void Spot(GraphPanel *panel, std::string what) {
    ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    ImVec2 centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2);
    ImVec2 from = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    if (!ImGui::IsItemVisible() || centre.x < from.x || centre.y < from.y || centre.x > from.x + size.x ||
        centre.y > from.y + size.y)
        return;
    panel->spots.push_back({std::move(what), centre.x, centre.y});
}

// A number written in the statement's text (name=12.5): its value, false when the text after
// '=' is no plain number (a label, an [expression], a key 'c, a list).
bool WrittenNumber(const char *value, const char *end, float *k) {
    if (value == end || end - value > 31) return false;
    char text[32];
    memcpy(text, value, (size_t)(end - value));
    text[end - value] = 0;
    char *stop;
    *k = strtof(text, &stop);
    return stop != text && *stop == 0 && std::isfinite(*k);
}

// The parameters in a row: numbers as fields, the rest as text, wrapped at the cell's edge.
// A number the statement reads on every frame changes from the next frame on; one read when
// the statement is built (counts, times of a table, screen sizes, the later numbers of a list
// such as a path's y=0 20 40) waits for the write-back.
void Parameters(GraphPanel *panel, const PlugInEntry *e, float scale) {
    const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    const char *p = e->params;
    bool first = true;
    std::string head;  // the last named parameter ("y="): the words after it without a name are its list
    int item = 0;
    while (*p) {
        while (*p == ' ') p++;
        const char *word = p;
        while (*p && *p != ' ') p++;
        if (word == p) break;
        const char *equals = (const char *)memchr(word, '=', (size_t)(p - word));
        if (equals) {
            head.assign(word, equals + 1);
            item = 0;
        } else if (!head.empty()) {
            item++;
        }
        const char *value = equals ? equals + 1 : word;  // the number's text
        Constant *c = equals ? NumberOf(e, word, (size_t)(equals - word)) : nullptr;
        float written = 0;
        bool field = c || ((equals || !head.empty()) && e->line > 0 && WrittenNumber(value, p, &written));
        char lookup[Constant::PARAM_SIZE + 8];
        snprintf(lookup, sizeof lookup, " %s", head.c_str());
        const ParamLimits &limits = LimitsOf(e, lookup);
        float need = ImGui::CalcTextSize(word, field ? value : p).x + (field ? 56 * scale : 0);
        if (field && limits.choices) need += ImGui::CalcTextSize(limits.choices[par_NearestChoice(limits, c ? c->k : written)].name).x;
        if (!first) {
            ImGui::SameLine(0, 6 * scale);
            if (ImGui::GetCursorPosX() + need > right) ImGui::NewLine();
        }
        first = false;
        ImGui::AlignTextToFramePadding();
        if (!field) {
            ImGui::TextUnformatted(word, p);
            continue;
        }
        if (equals) {
            ImGui::TextUnformatted(word, value);
            ImGui::SameLine(0, 0);
        }
        ImGui::PushID((const void *)word);
        float k = c ? c->k : written;
        if (!c) {
            const WbTweak *pending = PendingTweak(panel, e->line, head.data(), head.size(), item);
            if (pending) k = pending->value;
        }
        if (NumberField(limits, &k, scale)) {
            // The running numbers change between frames (wb_ApplyNumbers); the write-back's list now.
            if (c) panel->changed.push_back({e, c->param, k});
            AddTweak(panel, e->line, head.c_str(), item, k);
        }
        if (panel->noteSpots)
            Spot(panel, std::to_string(e->line) + " " + head + (item ? "#" + std::to_string(item) : ""));
        if (ImGui::IsItemHovered() && !ImGui::IsItemActive())
            ImGui::SetTooltip(c ? "drag, or ctrl+click to type; used from the next frame on"
                                : "drag, or ctrl+click to type; read when the scene is built: used after Write back");
        ImGui::PopID();
    }
}

// The picture in the thumbnail texture, scaled down by whole pixels' sampling to fit
// WB_THUMB_WIDTH x WB_THUMB_HEIGHT, through the display palette (0..63 a component).
bool Thumbnail(GraphPanel *panel, const IndexedImage *image, int *w, int *h) {
    if (!panel->thumbnail || !image || image->width <= 0 || image->height <= 0) return false;
    float fit = std::min(1.0f, std::min((float)WB_THUMB_WIDTH / image->width, (float)WB_THUMB_HEIGHT / image->height));
    *w = std::max(1, (int)(image->width * fit));
    *h = std::max(1, (int)(image->height * fit));
    if (panel->thumbnailOf == image && panel->thumbnailDraw == panel->draws) return true;
    uint32_t argb[256];
    const uint8_t *rgb = gfx_DisplayPalette();
    for (int i = 0; i < 256; i++) {
        uint32_t r = rgb[3 * i] & 63, g = rgb[3 * i + 1] & 63, b = rgb[3 * i + 2] & 63;
        // 0..63 to 0..255: the top bits repeated below, so 63 is white.
        argb[i] = 0xFF000000u | ((r << 2 | r >> 4) << 16) | ((g << 2 | g >> 4) << 8) | (b << 2 | b >> 4);
    }
    SDL_Rect area = {0, 0, *w, *h};
    void *pixels;
    int pitch;
    if (SDL_LockTexture(panel->thumbnail, &area, &pixels, &pitch) != 0) return false;
    for (int y = 0; y < *h; y++) {
        const uint8_t *source = image->pixels + (size_t)((int64_t)y * image->height / *h) * image->width;
        uint32_t *row = (uint32_t *)((uint8_t *)pixels + (size_t)y * pitch);
        for (int x = 0; x < *w; x++) row[x] = argb[source[(int64_t)x * image->width / *w]];
    }
    SDL_UnlockTexture(panel->thumbnail);
    panel->thumbnailOf = image;
    panel->thumbnailDraw = panel->draws;
    return true;
}

void Row(GraphPanel *panel, const WbTreeRow &row, float scale) {
    const PlugInEntry *e = row.entry;
    const ImVec4 dim(0.55f, 0.55f, 0.60f, 1.0f);
    // Every cell's text on the height of a field, level with the parameters' first line.
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + row.depth * 12 * scale);
    if (row.firstRow >= 0) {
        ImGui::TextColored(dim, "%s  (above)", e->label);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("shown in full at row %d", row.firstRow + 1);
    } else {
        ImGui::TextUnformatted(e->label);
        if (ImGui::IsItemHovered()) {
            Stream *stream = dynamic_cast<Stream *>(e->instance);
            int w, h;
            if (stream && Thumbnail(panel, stream->meter.image, &w, &h)) {
                const IndexedImage *image = stream->meter.image;
                ImGui::BeginTooltip();
                ImGui::Text("%s: %d x %d", e->label, image->width, image->height);
                ImGui::Image((ImTextureID)panel->thumbnail, ImVec2(w * scale, h * scale), ImVec2(0, 0),
                             ImVec2((float)w / WB_THUMB_WIDTH, (float)h / WB_THUMB_HEIGHT));
                ImGui::EndTooltip();
            } else if (stream) {
                ImGui::SetTooltip("%s: no picture yet", e->label);
            }
        }
        if (row.cut) {
            ImGui::SameLine();
            ImGui::TextColored(dim, "...");
        }
    }
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(e->type);
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::Text("%d", e->line);
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    double micros = OwnMicros(e);
    if (micros >= 0)
        ImGui::Text("%8.1f", micros);
    else
        ImGui::TextColored(dim, "       -");
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    if (Value *value = dynamic_cast<Value *>(e->instance))
        ImGui::Text("%.4g", value->meter.value);
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    if (row.firstRow < 0) Parameters(panel, e, scale);
}

}  // namespace

void wb_ApplyNumbers(const std::vector<WbNumber> &numbers) {
    // Every private copy of the statement has its own number: all take the change.
    for (const WbNumber &n : numbers)
        for (PlugIn *p = n.entry->inputs; p; p = p->next) {
            Constant *c = p->entry ? nullptr : dynamic_cast<Constant *>(p);
            if (c && n.param == c->param) c->k = n.k;
        }
}

void wb_DrawGraph(const LiveSession &session, GraphPanel *panel, WbActions *actions, float scale) {
    panel->draws++;
    const PlugInEntry *list = session.SceneList();
    if (list != panel->list || session.Reloads() != panel->reloads) {
        if (session.Reloads() != panel->reloads) {
            panel->tweaks.clear();  // the script's numbers are back
            panel->writeMessage.clear();  // it told of a file that has changed since
        }
        panel->list = list;
        panel->reloads = session.Reloads();
        panel->thumbnailOf = nullptr;
        if (list)
            wb_BuildTree(list, "output", &panel->rows);
        else
            panel->rows.clear();
    }
    if (!ImGui::Begin("Graph")) {
        ImGui::End();
        return;
    }
    // The total of the rows below, each statement once: it starts again with the statements of
    // every reload, as the rows do, where the session's own average would carry the old ones.
    double total = 0;
    for (const WbTreeRow &row : panel->rows)
        if (row.firstRow < 0) total += std::max(0.0, OwnMicros(row.entry));
    ImGui::Text("frame %.0f us", total);
    ImGui::SameLine();
    if (panel->tweaks.empty()) ImGui::BeginDisabled();
    char label[48];
    snprintf(label, sizeof label, "Write back (%d)", (int)panel->tweaks.size());
    if (ImGui::Button(label)) actions->writeBack = true;
    if (panel->noteSpots) Spot(panel, "Write back");
    if (panel->tweaks.empty()) ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("put the changed numbers into brumtolin.plg at their places");
    if (!panel->writeMessage.empty()) {
        ImGui::SameLine();
        ImGui::TextUnformatted(panel->writeMessage.c_str());
    }
    if (!list) {
        ImGui::TextDisabled("No scene graph on screen.");
        ImGui::End();
        return;
    }
    if (panel->rows.empty()) ImGui::TextDisabled("No statement labelled 'output'.");
    // The parameters take what is left of the panel's width and wrap there, so rows differ in
    // height and each is laid out (scenes have tens of statements). A narrow panel scrolls
    // sideways instead of squeezing them out of sight behind the other columns.
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_Resizable |
                                  ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY | ImGuiTableFlags_SizingFixedFit;
    const float innerWidth = std::max(ImGui::GetContentRegionAvail().x, WB_GRAPH_MIN_TABLE_WIDTH * scale);
    if (!panel->rows.empty() && ImGui::BeginTable("statements", 6, flags, ImVec2(0, 0), innerWidth)) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("statement");
        ImGui::TableSetupColumn("type");
        ImGui::TableSetupColumn("line");
        ImGui::TableSetupColumn("own us");
        ImGui::TableSetupColumn("value");
        ImGui::TableSetupColumn("parameters", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableHeadersRow();
        for (const WbTreeRow &row : panel->rows) Row(panel, row, scale);
        ImGui::EndTable();
    }
    ImGui::End();
}
