/*
 * Draws the demo as a strip along the music and turns mouse input on it into requests. The session
 * is only read here: seeks, loops, jumps and pauses are written to the actions structure for the
 * caller to carry out. One linear mapping between music seconds and pixels serves the blocks, the
 * loudness, the beats, the loop, the play position and the mouse. A single invisible button covers
 * the strip, and its hovered and active states drive marking and scrubbing, whose progress is kept
 * in the panel from one drawing to the next.
 */
#include "tools/live/panel_timeline.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/music.h"
#include "program/sequencer.h"

namespace {

const double WB_MIN_LOOP_SECONDS = 0.1;  // a shorter mark is a click, not a loop

ImU32 BlockColour(const WbBlock &b, int index) {
    switch (b.phase) {
    case DEMO_TITLE: return IM_COL32(90, 70, 120, 255);
    case DEMO_BLANK: return IM_COL32(30, 30, 30, 255);
    case DEMO_INTRO: return IM_COL32(60, 90, 130, 255);
    case DEMO_END: return IM_COL32(90, 70, 120, 255);
    // Scenes alternate between two greens by position, so that neighbours can be told apart.
    default: return index % 2 ? IM_COL32(52, 104, 70, 255) : IM_COL32(70, 128, 88, 255);
    }
}

const char *BlockName(const WbBlock &b) {
    switch (b.phase) {
    case DEMO_TITLE: return "title";
    case DEMO_BLANK: return "black";
    case DEMO_INTRO: return "intro";
    case DEMO_END: return "end";
    default: return b.section;
    }
}

// "1:23.4" for music seconds.
void Clock(double seconds, char *text, size_t size) {
    // The sign is written separately because minutes of 0 cannot carry it: -5 seconds gives
    // "-0:05.0".
    double s = std::fabs(seconds);
    snprintf(text, size, "%s%d:%04.1f", seconds < 0 ? "-" : "", (int)(s / 60), std::fmod(s, 60.0));
}

// Fills in only the requests whose buttons were pressed in this drawing and leaves the other
// fields of actions as they were. The exception to going through actions is Snap, which is the
// panel's own setting and changes at once.
void Buttons(const LiveSession &session, TimelinePanel *panel, WbActions *actions, float scale) {
    if (ImGui::Button(session.Paused() ? "Play" : "Pause", ImVec2(60 * scale, 0))) actions->pause = session.Paused() ? 0 : 1;
    for (const SceneRow &row : seq_SceneTable) {
        ImGui::SameLine();
        char name[8] = {(char)row.key, 0};
        // Worked out once, so that the colour push and its pop below agree.
        bool current = session.Phase() == LIVE_SCENES && session.Scene() == row.key;
        if (current) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        if (ImGui::Button(name, ImVec2(24 * scale, 0))) actions->jumpKey = row.key;
        if (current) ImGui::PopStyleColor();
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("scene %c: %s", row.key, row.section);
    }
    double from, to;
    ImGui::SameLine();
    bool loop = session.Loop(&from, &to);
    if (!loop) ImGui::BeginDisabled();
    if (ImGui::Button("Clear loop")) {
        actions->setLoop = true;
        // Clearing is asked for as a loop from 0 to 0. A marked range cannot look like that, since
        // it must last at least WB_MIN_LOOP_SECONDS.
        actions->loopFrom = actions->loopTo = 0;
    }
    if (!loop) ImGui::EndDisabled();
    ImGui::SameLine();
    if (!session.MusicInUse()) ImGui::BeginDisabled();
    ImGui::Checkbox("Snap", &panel->snap);
    if (!session.MusicInUse()) ImGui::EndDisabled();
    // A disabled item normally reports no hovering; the flag lets the tooltip say why Snap cannot
    // be used.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip(session.MusicInUse() ? "seek, scrub and loop on the music's beats (or hold Ctrl)"
                                               : "the archive has no music table (datpack music)");
    char now[32];
    Clock(session.MusicSeconds(), now, sizeof now);
    ImGui::SameLine();
    if (session.Phase() == LIVE_SCENES)
        ImGui::Text("music %s   scene %c  %.1f s", now, session.Scene(), session.SceneSeconds());
    else
        ImGui::Text("music %s   %s", now, session.Phase() == LIVE_INTRO ? "intro" : "black");
}

}  // namespace

// Beats are in microseconds and must be in ascending order for the binary search. With beats at
// 500000 and 1000000, t = 0.7 finds 1.0 as the next beat, then takes 0.5 because 0.2 is less than
// 0.3. At equal distance the later beat wins; before the first beat or after the last, that beat
// is the result.
double wb_SnapToBeat(const MusicTable *table, double t) {
    if (!table || table->beats.empty() || !std::isfinite(t)) return t;
    // Clamped to what 32 bits hold before the cast, since converting a double outside that range
    // is undefined.
    double micros = std::min(std::max(t * 1e6, 0.0), 4294967295.0);
    auto after = std::lower_bound(table->beats.begin(), table->beats.end(), (uint32_t)micros);
    double best = -1;
    if (after != table->beats.end()) best = *after / 1e6;
    if (after != table->beats.begin() && (best < 0 || t - *(after - 1) / 1e6 < best - t)) best = *(after - 1) / 1e6;
    return best;
}

int64_t wb_SeekBytes(double t, int bytesPerSecond, bool snapped) {
    // This counts sample frames of 4 bytes; the return multiplies back to bytes. At 176400 bytes a
    // second, 0.5 s is 22050 frames, or byte 88200. Negative times land on 0.
    double bytes = std::max(0.0, t) * bytesPerSecond / 4;
    // The limit leaves room for the multiplication by 4, which must not overflow.
    if (!std::isfinite(bytes) || bytes > (double)(INT64_MAX / 8)) return 0;
    // At 44100 frames a second, 0.00001 s is 0.441 of a frame: byte 0 unsnapped, byte 4 snapped.
    // The small subtraction stops a rounding error just above a whole frame from pushing the
    // snapped result one frame too far.
    return (int64_t)(snapped ? std::ceil(bytes - 1e-6) : std::floor(bytes)) * 4;
}

void wb_DrawTimeline(const LiveSession &session, TimelinePanel *panel, WbActions *actions, float scale) {
    if (!ImGui::Begin("Timeline")) {
        // End must be called even when Begin returns false.
        ImGui::End();
        return;
    }
    Buttons(session, panel, actions, scale);
    if (ImGui::SmallButton("Reset layout")) actions->resetLayout = true;
    ImGui::SameLine();
    ImGui::TextDisabled("F1 panels  F2 reset layout  F5 reload  F6 pause  F7 restart scene  F11 full screen  "
                        "1-9 0 T scenes  Left/Right seek 5 s (shift 1 s)");

    int bps = mus_BytesPerSecond();
    // Block times depend on the music's byte rate, so they are worked out again only when that
    // rate changes.
    if (bps != panel->blocksBps) {
        panel->blocks = wb_Blocks(bps);
        panel->blocksBps = bps;
    }
    const double start = panel->blocks.front().from, end = panel->blocks.back().to;

    ImVec2 origin = ImGui::GetCursorScreenPos();
    // The lower bound also keeps the division by width in timeOf away from zero.
    float width = std::max(ImGui::GetContentRegionAvail().x, 100.0f);
    float blockHeight = ImGui::GetFrameHeight() * 1.4f;
    float envelopeHeight = std::max(ImGui::GetContentRegionAvail().y - blockHeight, 24.0f * scale);
    // The later IsItemHovered and IsItemActive calls ask about this button, so no other item may
    // be submitted between here and there; draw list calls are not items. It stays active while a
    // button is held, even when the mouse leaves the strip, which lets a drag run past the edges.
    ImGui::InvisibleButton("##timeline", ImVec2(width, blockHeight + envelopeHeight),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    // The two mappings are inverses and must change together. From -10 to 190 s across 400 pixels,
    // second 90 lies 200 pixels from the left edge.
    auto xOf = [&](double t) { return origin.x + (float)((t - start) / (end - start)) * width; };
    auto timeOf = [&](float x) { return start + (double)(x - origin.x) / width * (end - start); };
    ImDrawList *draw = ImGui::GetWindowDrawList();
    ImGuiIO &io = ImGui::GetIO();

    // Blocks, each named when there is room for it.
    for (size_t i = 0; i < panel->blocks.size(); i++) {
        const WbBlock &b = panel->blocks[i];
        ImVec2 a(xOf(b.from), origin.y), z(xOf(b.to), origin.y + blockHeight);
        // A scene in trouble is red: stopped on an error (black until the next build), or its
        // new statements failed to build (its last good graph is shown).
        bool stopped = b.phase == DEMO_SCENES && session.SceneStopped(b.key);
        bool failed = b.phase == DEMO_SCENES && session.SceneStale(b.key);
        draw->AddRectFilled(a, z, stopped ? IM_COL32(150, 40, 40, 255) : BlockColour(b, (int)i));
        if (failed) draw->AddRect(a, z, IM_COL32(230, 60, 60, 255), 0.0f, 0, 2.0f * scale);
        draw->AddLine(ImVec2(a.x, a.y), ImVec2(a.x, z.y), IM_COL32(0, 0, 0, 255));
        char name[64];
        if (b.phase == DEMO_SCENES)
            // The key and the section without its ".plg": "7 scene10" fits where the full name is cut.
            snprintf(name, sizeof name, "%s%c %.*s", stopped || failed ? "! " : "", b.key,
                     (int)(strlen(b.section) - (strstr(b.section, ".plg") ? 4 : 0)), b.section);
        else
            snprintf(name, sizeof name, "%s", BlockName(b));
        // The clip keeps a long name from running into the next block.
        ImVec4 clip(a.x + 2, a.y, z.x - 2, z.y);
        draw->AddText(nullptr, 0.0f, ImVec2(a.x + 3, a.y + (blockHeight - ImGui::GetFontSize()) / 2),
                      IM_COL32(235, 235, 235, 255), name, nullptr, 0.0f, &clip);
    }

    // The loudness: for every pixel column the loudest bucket in it, peak light, RMS dark.
    float envelopeTop = origin.y + blockHeight, middle = envelopeTop + envelopeHeight / 2;
    draw->AddRectFilled(ImVec2(origin.x, envelopeTop), ImVec2(origin.x + width, envelopeTop + envelopeHeight),
                        IM_COL32(20, 22, 26, 255));
    // Taken once and used as the bound for the bucket reads below; columns past this count stay
    // empty.
    size_t ready = panel->envelope.Count();
    const float *peaks = panel->envelope.Peaks(), *rms = panel->envelope.Rms();
    for (int column = 0; column < (int)width && ready > 0; column++) {
        double t0 = timeOf(origin.x + column), t1 = timeOf(origin.x + column + 1);
        // Columns that end at or before second 0 have no music under them.
        if (t1 <= 0) continue;
        size_t b0 = (size_t)std::max(0.0, t0 * ENV_BUCKETS_PER_SECOND);
        // Rounding down at the start and up at the end gives a narrow column at least one bucket
        // to look at. Were there 100 buckets a second, a column from 1.234 to 1.256 s would read
        // buckets 123, 124 and 125.
        size_t b1 = std::min(ready, (size_t)std::ceil(t1 * ENV_BUCKETS_PER_SECOND));
        if (b0 >= b1) continue;
        float peak = 0, loud = 0;
        for (size_t b = b0; b < b1; b++) peak = std::max(peak, peaks[b]), loud = std::max(loud, rms[b]);
        float x = origin.x + column + 0.5f, h = envelopeHeight / 2 - 1;
        draw->AddLine(ImVec2(x, middle - peak * h), ImVec2(x, middle + peak * h), IM_COL32(70, 110, 150, 255));
        // Drawn after the peak line on the same column, which would otherwise cover it.
        draw->AddLine(ImVec2(x, middle - loud * h), ImVec2(x, middle + loud * h), IM_COL32(120, 180, 235, 255));
    }
    // The beats over the loudness, the bars' first beats brighter; only as dense as they can
    // be told apart (every bar alone when beats crowd, none when bars do).
    if (const MusicTable *music = session.MusicInUse()) {
        // At 120 beats a minute, with 200 s across 800 pixels, beats are 2 pixels apart and bars,
        // taken as four beats, 8: only bars are drawn. A tempo of 0 draws neither.
        float beatGap = music->bpm > 0 ? (float)(60.0 / music->bpm / (end - start)) * width : 0;
        bool beats = beatGap >= 4, bars = beatGap * 4 >= 4;
        size_t nextBar = 0;
        for (size_t i = 0; i < music->beats.size() && bars; i++) {
            // The bars are indices into the beats in ascending order, so one cursor moving along
            // with the loop finds them without a search.
            bool bar = nextBar < music->bars.size() && music->bars[nextBar] == i;
            if (bar) nextBar++;
            if (!bar && !beats) continue;
            float x = xOf(music->beats[i] / 1e6);
            draw->AddLine(ImVec2(x, bar ? envelopeTop : middle - envelopeHeight / 4), ImVec2(x, envelopeTop + envelopeHeight),
                          bar ? IM_COL32(230, 230, 230, 90) : IM_COL32(200, 200, 200, 45));
        }
    }
    if (panel->envelope.Failed())
        draw->AddText(ImVec2(origin.x + 4, envelopeTop + 2), IM_COL32(200, 120, 120, 255), "music could not be decoded");

    // The loop, or the one being marked.
    double loopFrom, loopTo;
    bool loop = session.Loop(&loopFrom, &loopTo);
    double pointed = timeOf(io.MousePos.x);
    if (panel->snap || io.KeyCtrl) pointed = wb_SnapToBeat(session.MusicInUse(), pointed);
    // While a range is being dragged out it is shown in place of the session's loop, which stays
    // in force until the drag ends. Either end may come first, hence the min and max.
    if (panel->marking) {
        loopFrom = std::min(panel->markFrom, pointed);
        loopTo = std::max(panel->markFrom, pointed);
        loop = true;
    }
    if (loop)
        draw->AddRectFilled(ImVec2(xOf(loopFrom), origin.y), ImVec2(xOf(loopTo), envelopeTop + envelopeHeight),
                            IM_COL32(255, 210, 80, 60));

    // Where the music plays.
    float playX = xOf(session.MusicSeconds());
    draw->AddLine(ImVec2(playX, origin.y), ImVec2(playX, envelopeTop + envelopeHeight), IM_COL32(255, 80, 60, 255),
                  2.0f * scale);

    // Seeking, scrubbing and marking.
    bool hovered = ImGui::IsItemHovered(), active = ImGui::IsItemActive();
    // Blocks may lie before second 0, where there is no music to seek to, so a press there counts
    // as 0.
    double mouseTime = std::min(std::max(timeOf(io.MousePos.x), 0.0), end);
    if (panel->snap || io.KeyCtrl) mouseTime = wb_SnapToBeat(session.MusicInUse(), mouseTime);
    // Tested before the plain left click, so that a shift click does not start a scrub as well.
    if (hovered && (ImGui::IsMouseClicked(ImGuiMouseButton_Right) ||
                    (io.KeyShift && ImGui::IsMouseClicked(ImGuiMouseButton_Left)))) {
        panel->marking = true;
        panel->markFrom = mouseTime;
    } else if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        panel->scrubbing = true;
        // Any mouse position from 0 up is at least a pixel away from -1, so the press itself
        // already seeks.
        panel->scrubX = -1;
    }
    // The button is no longer held, so the mark is finished. One that is too short asks for
    // nothing and leaves the current loop as it was.
    if (panel->marking && !active) {
        panel->marking = false;
        double from = std::min(panel->markFrom, mouseTime), to = std::max(panel->markFrom, mouseTime);
        if (to - from >= WB_MIN_LOOP_SECONDS) {
            actions->setLoop = true;
            actions->loopFrom = from;
            actions->loopTo = to;
        }
    }
    // Cleared before the seek below, so that letting go does not ask for another one.
    if (panel->scrubbing && !active) panel->scrubbing = false;
    // One seek a pixel: each restarts the music's decoding where it lands.
    if (panel->scrubbing && std::fabs(io.MousePos.x - panel->scrubX) >= 1.0f) {
        panel->scrubX = io.MousePos.x;
        actions->seek = true;
        actions->seekBytes = wb_SeekBytes(mouseTime, (int)bps, panel->snap || io.KeyCtrl);
    }
    if (hovered && !active) {
        // The unclamped, unsnapped time is used here, so that blocks before second 0 can be named
        // too.
        double t = timeOf(io.MousePos.x);
        const WbBlock *at = nullptr;
        // The end of a block is excluded, so the boundary between two neighbours belongs to the
        // later one.
        for (const WbBlock &b : panel->blocks)
            if (t >= b.from && t < b.to) at = &b;
        char clock[32];
        Clock(t, clock, sizeof clock);
        if (at && at->phase == DEMO_SCENES)
            ImGui::SetTooltip("%s  scene %c  %s%s\nclick: seek, drag: scrub\nshift+drag or right drag: loop", clock,
                              at->key, at->section,
                              session.SceneStopped(at->key) ? "\nstopped on an error: black until the script is saved again"
                              : session.SceneStale(at->key) ? "\nits new statements fail (see Problems): the last good ones play"
                                                                 : "");
        else
            ImGui::SetTooltip("%s  %s\nclick: seek, drag: scrub\nshift+drag or right drag: loop", clock,
                              at ? BlockName(*at) : "");
    }
    ImGui::End();
}
