#include "tools/live/session.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/archive.h"
#include "base/state.h"
#include "graph/entry.h"
#include "graph/failure.h"
#include "graph/param_check.h"
#include "graph/plugin.h"
#include "intro3d/render.h"
#include "platform/music.h"
#include "platform/regular_file.h"
#include "png/png.h"
#include "program/demo.h"
#include "program/timeline.h"
#include "video/screen.h"

namespace {

// The session whose warnings the script's warnings go to, and the scene they concern.
LiveSession *warningSession = nullptr;
const char *warningSection = "";

void CollectWarning(const PlugInEntry *where, const char *message) {
    if (warningSession) warningSession->AddWarning(where, warningSection, message);
}

const double SEEK_SECONDS = 5.0, SEEK_FINE_SECONDS = 1.0;

bool IsSceneKey(int key) {
    for (const SceneRow &row : seq_SceneTable)
        if (row.key == key) return true;
    return false;
}

const SceneRow *RowOf(int key) {
    for (const SceneRow &row : seq_SceneTable)
        if (row.key == key) return &row;
    return nullptr;
}

}  // namespace

std::string live_Describe(const char *section, const ScriptError &error) {
    std::string text = std::string(section) + ": -> Error: " + error.message + " !";
    if (error.label[0]) text += std::string(" (statement '") + error.label + "')";
    return text;
}

void LiveSession::AddWarning(const PlugInEntry *where, const char *section, const char *message) {
    if (warned.insert(std::to_string(where ? where->line : 0) + message).second)
        pendingWarnings.push_back(live_Where(section, where) + message);
}

std::vector<std::string> LiveSession::TakeWarnings() {
    std::vector<std::string> taken;
    taken.swap(pendingWarnings);
    return taken;
}

LiveSession::LiveSession(const std::string &folder) : dir(folder) {
    warningSession = this;
    err_SetWarningHook(CollectWarning);
    watch.Add(dir + "/brumtolin.plg");
    watch.Add(dir + "/brumtolin.dat");
    seq.current = seq.pending = seq_SceneTable[0].key;
    frame = img_Create(640, 480);
    seq.frame = frame;
}

LiveSession::~LiveSession() {
    if (warningSession == this) {
        warningSession = nullptr;
        err_SetWarningHook(nullptr);
    }
    FreeScenes();
    if (introLoaded) r3d_Free(0);
    for (IndexedImage *t : textures) img_Destroy(t);
    free(introPalette);
    img_Destroy(frame);
}

void LiveSession::FreeScenes() {
    for (const SceneRow &row : seq_SceneTable) {
        lst_Free(seq.lists[row.key]);
        seq.lists[row.key] = nullptr;
        seq.outputs[row.key] = nullptr;
    }
}

double LiveSession::Bps() const { return (double)mus_BytesPerSecond(); }

// The intro is not part of what reloads: its pictures and 3D scene are read once.
void LiveSession::LoadIntro() {
    introTried = true;
    introPalette = pal_Load("01/lepo1.pal");
    const char *names[3] = {"01/tb.png", "01/tm.png", "01/tf.png"};
    for (int i = 0; i < 3; i++) {
        textures[i] = png_LoadImage(names[i]);
        if (!textures[i] || textures[i]->width != 256 || textures[i]->height != 256) return;
    }
    introLoaded = introPalette && frame &&
                  r3d_Load(0, "01/lepo1.3ds", textures[0]->pixels, textures[2]->pixels, textures[1]->pixels,
                           frame->pixels);
}

std::string live_Where(const char *section, const PlugInEntry *where) {
    std::string script = lst_Script();
    if (script.compare(0, 2, "./") == 0) script.erase(0, 2);
    if (where && where->line > 0) script += ":" + std::to_string(where->line);
    return script + ": " + section + ": ";
}

std::string live_OpenFiles(const std::string &dir) {
    std::string archive = dir + "/brumtolin.dat", script = dir + "/brumtolin.plg";
    char why[200];
    if (!dat_Init(archive.c_str())) return "Can't load brumtolin.dat! " + archive + " " + dat_Failure() + ".";
    if (!sys_CheckRegular(script.c_str(), FILE_MAX_SCRIPT, why, sizeof why))
        return "Can't load brumtolin.plg! " + script + " " + why + ".";
    return "";
}

bool LiveSession::Reload() {
    ScriptTrap trap;
    std::string script = dir + "/brumtolin.plg";
    std::string problem = live_OpenFiles(dir);
    if (!problem.empty()) {
        lastError = problem;
        lastReload = "failed";
        return false;
    }
    if (!introTried) LoadIntro();
    lst_SetScript(script.c_str());
    PlugInEntry *lists[SEQ_SCENES] = {};
    PlugIn *outputs[SEQ_SCENES] = {};
    warned.clear();
    for (int i = 0; i < SEQ_SCENES; i++) {
        try {
            warningSection = seq_SceneTable[i].section;
            outputs[i] = demo_BuildScene(seq_SceneTable[i], &lists[i]);
            par_CheckNames(lists[i]);
        } catch (const ScriptError &error) {
            for (int j = 0; j < i; j++) lst_Free(lists[j]);
            lastError = live_Describe(seq_SceneTable[i].section, error);
            lastReload = "failed";
            return false;
        }
    }
    FreeScenes();
    for (int i = 0; i < SEQ_SCENES; i++) {
        int key = seq_SceneTable[i].key;
        seq.lists[key] = lists[i];
        seq.outputs[key] = outputs[i];
        seq.speeds[key] = seq_SceneTable[i].speed;
        broken[key] = false;
    }
    sceneSpeed = phase == LIVE_SCENES ? seq.speeds[seq.current] : 1.0;
    lastError.clear();
    reloads++;
    char stamp[32];
    time_t now = time(nullptr);
    strftime(stamp, sizeof stamp, "ok %H:%M:%S", localtime(&now));
    lastReload = stamp;
    redraw = true;
    return true;
}

int LiveSession::ReloadIfChanged() {
    if (watch.Changed().empty()) return 0;
    return Reload() ? 1 : -1;
}

void LiveSession::Thaw() {
    if (!paused) return;
    double now = tim_Seconds();
    sceneStart += now - pausedAt;
    pausedAt = now;
}

void LiveSession::SeekTo(int64_t bytes) {
    if (bytes < 0) bytes = 0;
    int64_t reached = mus_Seek((int)std::min<int64_t>(bytes, INT32_MAX));
    if (reached >= 0) bytes = reached;
    Thaw();
    double now = tim_Seconds();
    ended = false;
    redraw = true;
    DemoPoint at = tml_AtPosition(bytes, (int)Bps());
    if (at.phase == DEMO_BLANK || at.phase == DEMO_INTRO) {
        phase = at.phase == DEMO_BLANK ? LIVE_BLACK : LIVE_INTRO;
        sceneSpeed = 1.0;
        fadeLevel = 0;
        sceneStart = now - at.phaseTime;
        return;
    }
    // Past the last position the last scene stays on, as far into it as the music is.
    int key = tml_SceneAt(bytes);
    if (phase != LIVE_SCENES || key != seq.current || seq.fadingOut) seq_Jump(&seq, key);
    phase = LIVE_SCENES;
    sceneSpeed = seq.speeds[key] > 0 ? seq.speeds[key] : RowOf(key)->speed;
    sceneStart = now - (double)(bytes - tml_SceneStart(key, (int)Bps())) / Bps();
}

void LiveSession::JumpToScene(int key) { SeekTo(tml_SceneStart(key, (int)Bps())); }

void LiveSession::SeekBy(double seconds) { SeekTo(mus_Position() + (int64_t)llround(seconds * Bps())); }

void LiveSession::SetPaused(bool pause) {
    if (pause == paused) return;
    if (pause) {
        pausedAt = tim_Seconds();
        paused = true;
    } else {
        Thaw();
        paused = false;
    }
    mus_Pause(pause ? 1 : 0);
}

void LiveSession::RestartScene() {
    Thaw();
    sceneStart = tim_Seconds();
    redraw = true;
}

bool LiveSession::Key(int key) {
    if (key == KEY_ESCAPE) return false;
    int named = key & ~VKEY_SHIFT;
    bool shift = key & VKEY_SHIFT;
    if (IsSceneKey(key)) {
        JumpToScene(key);
    } else if (named == VKEY_LEFT || named == VKEY_RIGHT) {
        double step = shift ? SEEK_FINE_SECONDS : SEEK_SECONDS;
        SeekBy(named == VKEY_LEFT ? -step : step);
    } else if (named == VKEY_F5) {
        Reload();
    } else if (named == VKEY_F6) {
        SetPaused(!paused);
    } else if (named == VKEY_F7) {
        RestartScene();
    } else if (key > 0 && key <= 0xFF) {
        passKey = key;
    }
    return true;
}

bool LiveSession::Frame() {
    if (paused && !redraw) return false;
    Thaw();
    redraw = false;
    if (phase != LIVE_SCENES) {
        double t = tim_SceneTime();
        if (phase == LIVE_BLACK && t >= DEMO_BLANK_SECONDS) {
            phase = LIVE_INTRO;
            sceneStart += DEMO_BLANK_SECONDS;
            t -= DEMO_BLANK_SECONDS;
        }
        if (phase == LIVE_INTRO && t >= DEMO_INTRO_SECONDS) {
            // As in the demo: the first scene comes on without a fade.
            seq_Jump(&seq, seq_SceneTable[0].key);
            fadeLevel = 0;
            phase = LIVE_SCENES;
            sceneStart = tim_Seconds();
        } else {
            memset(frame->pixels, 0, (size_t)frame->width * frame->height);
            if (phase == LIVE_INTRO && introLoaded) r3d_Render(0, (float)(t * DEMO_INTRO_FRAMES_PER_SECOND));
            if (introPalette) gfx_Show(frame, introPalette, 1, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
            return introPalette != nullptr;
        }
    }
    int scene = seq.current;
    bool drawn = false;
    ScriptTrap trap;
    if (seq.outputs[scene] && !broken[scene]) {
        try {
            warningSection = RowOf(scene)->section;
            seq_Frame(&seq);
            drawn = true;
        } catch (const ScriptError &error) {
            broken[scene] = true;
            lastError = live_Describe(RowOf(scene)->section, error);
        }
    }
    if (!paused && !ended) {
        int key = passKey;
        passKey = 0;
        if (!seq_Input(&seq, key, mus_Position())) ended = true;
    }
    return drawn;
}

std::string LiveSession::Hud() const {
    char line[512];
    const SceneRow *row = RowOf(seq.current);
    int position = mus_Position();
    const char *where = phase == LIVE_BLACK ? "black" : phase == LIVE_INTRO ? "intro" : nullptr;
    double sceneTime = paused ? (pausedAt - sceneStart) * sceneSpeed : tim_SceneTime();
    char scene[96];
    if (where)
        snprintf(scene, sizeof scene, "%s %.1f s", where, sceneTime);
    else
        snprintf(scene, sizeof scene, "scene %c (%s) %.1f s", seq.current, row ? row->section : "?", sceneTime);
    snprintf(line, sizeof line, "live | %s | music %.2f s (%d B) | %s | reload %s%s%s", scene,
             position / Bps(), position, paused ? "paused" : ended ? "end of music" : "playing",
             lastReload.c_str(), lastError.empty() ? "" : " | ", lastError.c_str());
    return line;
}
