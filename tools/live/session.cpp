#include "tools/live/session.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/archive.h"
#include "base/state.h"
#include "graph/constant.h"
#include "graph/entry.h"
#include "graph/failure.h"
#include "graph/param_check.h"
#include "graph/params.h"
#include "graph/plugin.h"
#include "intro3d/render.h"
#include "platform/clock.h"
#include "platform/music.h"
#include "platform/regular_file.h"
#include "png/png.h"
#include "program/demo.h"
#include "program/timeline.h"
#include "video/screen.h"

namespace {

// The session whose warnings the script's warnings go to, and the scene they concern. A build
// on the builder thread keeps its own (the thread's buildWarnings), handed over with the build.
LiveSession *warningSession = nullptr;
thread_local const char *warningSection = "";
thread_local std::vector<LiveWarning> *buildWarnings = nullptr;
R3dRenderer intro3d;  // the intro's 3D scene: loaded by the first build, drawn by the window

void CollectWarning(const PlugInEntry *where, const char *message) {
    if (buildWarnings)
        buildWarnings->push_back({where ? where->line : 0, warningSection, message});
    else if (warningSession)
        warningSession->AddWarning(where, warningSection, message);
}

const double SEEK_SECONDS = 5.0, SEEK_FINE_SECONDS = 1.0;
// Each frame's share in the running averages of what the frame and its statements cost: about
// the last second at 60 frames a second.
const double METER_WEIGHT = 1.0 / 60;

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
    // A file that went away or changed kind while it was read says so in the program's words.
    if (strncmp(error.message, "Can't load ", 11) == 0) return error.message;
    std::string text = live_Where(section, error.line) + "-> Error: " + error.message + " !";
    if (error.label[0]) text += std::string(" (statement '") + error.label + "')";
    return text;
}

void LiveSession::AddWarning(const PlugInEntry *where, const char *section, const char *message) {
    AddWarningAt(where ? where->line : 0, section, message, true);
}

void LiveSession::AddWarningAt(int line, const char *section, const char *message, bool print) {
    if (!warned.insert(std::to_string(line) + message).second) return;
    std::string text = live_Where(section, line) + message;
    if (print) pendingWarnings.push_back(text);
    warnings.push_back({false, line, text});
}

std::vector<std::string> LiveSession::TakeWarnings() {
    std::vector<std::string> taken;
    taken.swap(pendingWarnings);
    return taken;
}

LiveSession::LiveSession(const std::string &folder) : dir(folder), scriptPath(folder + "/brumtolin.plg") {
    // Set once here: the builder thread reads it, and messages name it.
    lst_SetScript(scriptPath.c_str());
    warningSession = this;
    err_SetWarningHook(CollectWarning);
    watch.Add(dir + "/brumtolin.plg");
    watch.Add(dir + "/brumtolin.dat");
    seq.current = seq.pending = seq_SceneTable[0].key;
    frame = img_Create(640, 480);
    seq.frame = frame;
}

LiveSession::~LiveSession() {
    if (builder.joinable()) builder.join();
    if (warningSession == this) {
        warningSession = nullptr;
        err_SetWarningHook(nullptr);
    }
    FreeScenes();
    if (introLoaded) r3d_Free(&intro3d);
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

// One build of every scene, made on the builder thread (or, for Reload, on the caller's). It
// owns what it holds until the session takes it.
struct SceneBuild {
    // What the session shows, for the scenes whose statements may be kept when they read the
    // same again (nullptr: build anew). Read only: the session frees nothing while a build runs.
    const PlugInEntry *old[SEQ_SCENES] = {};
    bool kept[SEQ_SCENES] = {};            // the statements read the same: the old graph stays
    std::vector<int32_t> lines[SEQ_SCENES];  // of a kept scene's statements, in list order
    PlugInEntry *lists[SEQ_SCENES] = {};
    PlugIn *outputs[SEQ_SCENES] = {};
    bool ok = false;
    std::string error;
    int errorLine = 0;
    std::vector<LiveWarning> warnings;
    double seconds = 0;  // the whole build, first frames included
    // The intro, read with the first build only: its palette, textures and 3D scene.
    bool introWanted = false;  // this build was to read the intro
    bool intro = false, introLoaded = false;  // it did; with what result
    Palette *introPalette = nullptr;
    IndexedImage *textures[3] = {};

    ~SceneBuild() {
        for (PlugInEntry *list : lists) lst_Free(list);
        free(introPalette);
        for (IndexedImage *t : textures) img_Destroy(t);
    }
};

namespace {

// The intro is not part of what reloads: its pictures and 3D scene are read once, by the first
// build; frame is where the 3D scene will draw.
void LoadIntro(SceneBuild *build, IndexedImage *frame) {
    build->intro = true;
    build->introPalette = pal_Load("01/lepo1.pal");
    const char *names[3] = {"01/tb.png", "01/tm.png", "01/tf.png"};
    for (int i = 0; i < 3; i++) {
        build->textures[i] = png_LoadImage(names[i]);
        if (!build->textures[i] || build->textures[i]->width != 256 || build->textures[i]->height != 256) return;
    }
    build->introLoaded = build->introPalette && frame &&
                         r3d_Load(&intro3d, "01/lepo1.3ds", build->textures[0]->pixels, build->textures[2]->pixels,
                                  build->textures[1]->pixels, frame->pixels);
}

bool SameText(const char *a, const char *b) { return (!a || !b) ? a == b : strcmp(a, b) == 0; }

// Whether two statement lists read the same (types, labels, parameters, bindings), whatever
// lines they are on; the new list's lines go to lines.
bool SameStatements(const PlugInEntry *fresh, const PlugInEntry *old, std::vector<int32_t> *lines) {
    lines->clear();
    for (; fresh && old; fresh = fresh->next, old = old->next) {
        if (fresh->binding != old->binding || !SameText(fresh->type, old->type) ||
            !SameText(fresh->label, old->label) || !SameText(fresh->params, old->params))
            return false;
        lines->push_back(fresh->line);
    }
    return !fresh && !old;
}

// Builds every scene of dir's script into build (a scene whose statements read as the old ones
// is kept instead); with a limit (> 0), also draws each scene's first
// frame (on this thread's own scene time, off screen) and refuses a scene whose build and first
// frame take longer than limit seconds.
void BuildAll(const std::string &dir, SceneBuild *build, IndexedImage *introFrame, bool intro, double limit) {
    bool trial = limit > 0;
    double started = tim_Seconds();
    ScriptTrap trap;
    buildWarnings = &build->warnings;
    build->error = live_OpenFiles(dir);
    if (build->error.empty()) {
        if (intro) LoadIntro(build, introFrame);
        for (int i = 0; i < SEQ_SCENES; i++) {
            const SceneRow &row = seq_SceneTable[i];
            try {
                double sceneStarted = tim_Seconds();
                warningSection = row.section;
                PlugInEntry *loaded = demo_LoadScene(row);
                if (build->old[i] && SameStatements(loaded, build->old[i], &build->lines[i])) {
                    lst_Free(loaded);
                    build->kept[i] = true;
                    continue;
                }
                build->outputs[i] = demo_BuildLoaded(loaded);
                build->lists[i] = loaded;
                par_CheckNames(loaded);
                if (trial) {
                    fadeLevel = 0;
                    sceneSpeed = row.speed;
                    sceneStart = tim_Seconds();
                    build->outputs[i]->GetStream(256, 256);
                }
                double took = tim_Seconds() - sceneStarted;
                if (trial && took > limit) {
                    char why[200];
                    snprintf(why, sizeof why,
                             "took %.2f s to build and draw its first frame (more than %g s): not swapped in",
                             took, limit);
                    build->error = live_Where(row.section, 0) + why;
                    break;
                }
            } catch (const ScriptError &error) {
                build->error = live_Describe(row.section, error);
                build->errorLine = error.line;
                break;
            }
        }
    }
    buildWarnings = nullptr;
    build->ok = build->error.empty();
    build->seconds = tim_Seconds() - started;
}

}  // namespace

std::string live_Where(const char *section, int line) {
    std::string script = lst_Script();
    if (script.compare(0, 2, "./") == 0) script.erase(0, 2);
    if (line > 0) script += ":" + std::to_string(line);
    return script + ": " + section + ": ";
}

std::string live_Where(const char *section, const PlugInEntry *where) {
    return live_Where(section, where ? where->line : 0);
}

std::string live_OpenFiles(const std::string &dir) {
    std::string archive = dir + "/brumtolin.dat", script = dir + "/brumtolin.plg";
    char why[200];
    if (!dat_Init(archive.c_str())) return "Can't load brumtolin.dat! " + archive + " " + dat_Failure() + ".";
    if (!sys_CheckRegular(script.c_str(), FILE_MAX_SCRIPT, why, sizeof why))
        return "Can't load brumtolin.plg! " + script + " " + why + ".";
    return "";
}

// Takes a finished build: swaps its scenes in, or reports why not; the old scenes stay then.
int LiveSession::Adopt(SceneBuild *build) {
    if (build->introWanted && !build->intro) introTried = false;  // the files could not be opened
    if (build->intro) {
        introLoaded = build->introLoaded;
        introPalette = build->introPalette;
        std::copy(build->textures, build->textures + 3, textures);
        build->introPalette = nullptr;
        std::fill(build->textures, build->textures + 3, nullptr);
    }
    lastBuildSeconds = build->seconds;
    // The warnings shown are the newest script's, whether or not its scenes could be taken: the
    // kept scenes' from when they were built (said then), and the new ones.
    std::vector<LiveWarning> shown;
    for (const LiveWarning &w : heldWarnings)
        for (int i = 0; i < SEQ_SCENES; i++)
            if (build->kept[i] && w.section == seq_SceneTable[i].section) shown.push_back(w);
    warned.clear();
    warnings.clear();
    for (const LiveWarning &w : shown) AddWarningAt(w.line, w.section.c_str(), w.message.c_str(), false);
    for (const LiveWarning &w : build->warnings) {
        AddWarningAt(w.line, w.section.c_str(), w.message.c_str(), true);
        shown.push_back(w);
    }
    if (!build->ok) {
        lastError = build->error;
        lastErrorLine = build->errorLine;
        lastReload = "failed";
        return -1;
    }
    heldWarnings.swap(shown);
    for (int i = 0; i < SEQ_SCENES; i++) {
        int key = seq_SceneTable[i].key;
        if (build->kept[i]) {
            // The same statements, perhaps moved up or down the file; numbers changed in the
            // running graph (the workbench's tweaks) and not written go back to the script's.
            size_t n = 0;
            for (PlugInEntry *e = seq.lists[key]; e; e = e->next) {
                if (n < build->lines[i].size()) e->line = build->lines[i][n++];
                for (PlugIn *p = e->inputs; p; p = p->next)
                    if (Constant *c = p->entry ? nullptr : dynamic_cast<Constant *>(p))
                        if (c->param[0]) c->k = lst_Float(e, c->param, c->k);
            }
            continue;
        }
        lst_Free(seq.lists[key]);
        seq.lists[key] = build->lists[i];
        seq.outputs[key] = build->outputs[i];
        seq.speeds[key] = seq_SceneTable[i].speed;
        build->lists[i] = nullptr;
        broken[key] = false;
    }
    sceneSpeed = phase == LIVE_SCENES ? seq.speeds[seq.current] : 1.0;
    lastError.clear();
    lastErrorLine = 0;
    reloads++;
    char stamp[32];
    time_t now = time(nullptr);
    strftime(stamp, sizeof stamp, "ok %H:%M:%S", localtime(&now));
    lastReload = stamp;
    redraw = true;
    return 1;
}

bool LiveSession::Reload() {
    if (builder.joinable()) builder.join();
    building.reset();
    SceneBuild build;
    build.introWanted = !introTried;
    introTried = true;
    BuildAll(dir, &build, frame, build.introWanted, 0);
    return Adopt(&build) > 0;
}

int LiveSession::ReloadIfChanged() {
    if (watch.Changed().empty()) return 0;
    return Reload() ? 1 : -1;
}

void LiveSession::StartBuild(bool keep) {
    building.reset(new SceneBuild());
    for (int i = 0; i < SEQ_SCENES; i++) {
        int key = seq_SceneTable[i].key;
        if (keep && !broken[key]) building->old[i] = seq.lists[key];
    }
    buildDone = false;
    reportedSlow = false;
    buildStarted = tim_Seconds();
    building->introWanted = !introTried;
    introTried = true;
    bool intro = building->introWanted;
    SceneBuild *build = building.get();
    std::string folder = dir;
    IndexedImage *introFrame = frame;
    double limit = buildLimit;
    builder = std::thread([this, build, folder, introFrame, intro, limit] {
        gfx_KeepThreadOffScreen();
        BuildAll(folder, build, introFrame, intro, limit);
        buildDone.store(true, std::memory_order_release);
    });
}

// Whether the script on disk is exactly what the tool wrote itself (a number written back that
// the running scene already uses): then there is nothing to rebuild, and the scene's state stays.
bool LiveSession::IsOwnWrite(const std::vector<std::string> &changed) {
    if (ownWrite.empty()) return false;
    std::string expected;
    expected.swap(ownWrite);
    if (changed.size() != 1 || changed[0] != scriptPath) return false;
    char why[200];
    std::string text;
    return sys_ReadRegular(scriptPath.c_str(), FILE_MAX_SCRIPT, &text, why, sizeof why) && text == expected;
}

int LiveSession::Update() {
    std::vector<std::string> changed = watch.Changed();
    if ((!changed.empty() && !IsOwnWrite(changed)) || reloadAsked) {
        // Scenes whose statements read the same are kept, unless the archive changed under them
        // or a full reload was asked for.
        for (const std::string &path : changed)
            if (path != scriptPath) buildAll = true;
        if (reloadAsked) buildAll = true;
        reloadAsked = false;
        buildAgain = true;
    }
    int result = 0;
    if (builder.joinable()) {
        if (!buildDone.load(std::memory_order_acquire)) {
            double took = tim_Seconds() - buildStarted;
            if (took > buildLimit && !reportedSlow) {
                reportedSlow = true;
                char why[160];
                snprintf(why, sizeof why, "the new scenes have been building for more than %g s; the old ones stay",
                         buildLimit);
                lastError = why;
                lastErrorLine = 0;
            }
            return 0;
        }
        builder.join();
        result = Adopt(building.get());
        building.reset();
    }
    if (buildAgain) {
        buildAgain = false;
        StartBuild(!buildAll);
        buildAll = false;
    }
    return result;
}

bool LiveSession::AbandonBuild() {
    if (!builder.joinable()) return false;
    if (buildDone.load(std::memory_order_acquire)) {
        builder.join();
        return false;
    }
    // What the build holds goes with the process.
    builder.detach();
    (void)building.release();
    return true;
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
        reloadAsked = true;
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
    if (loopTo > loopFrom && !paused && mus_Position() >= (int64_t)(loopTo * Bps())) SeekTo((int64_t)(loopFrom * Bps()));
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
            if (phase == LIVE_INTRO && introLoaded) r3d_Render(&intro3d, (float)(t * DEMO_INTRO_FRAMES_PER_SECOND));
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
            plg_SetMeasuring(true);
            seq_Frame(&seq);
            plg_SetMeasuring(false);
            drawn = true;
        } catch (const ScriptError &error) {
            plg_SetMeasuring(false);
            broken[scene] = true;
            lastError = live_Describe(RowOf(scene)->section, error);
            lastErrorLine = error.line;
        }
        if (drawn) FoldMeters();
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

// The running average of each statement's own time, from what the frame just measured, and of
// their sum, the scene's work in the frame (the display's copy and pacing are not the scene's);
// the counters start again for the next frame.
void LiveSession::FoldMeters() {
    double toMicros = 1e6 / (double)clk_Frequency();
    int64_t total = 0;
    auto fold = [toMicros, &total](PlugIn *p) {
        PlugInMeter &m = p->meter;
        m.averageMicros += ((double)m.ticks * toMicros - m.averageMicros) * METER_WEIGHT;
        total += m.ticks;
        m.ticks = 0;
        m.requests = 0;
    };
    for (PlugInEntry *e = seq.lists[seq.current]; e; e = e->next) {
        if (e->instance) fold(e->instance);
        for (PlugIn *p = e->inputs; p; p = p->next)
            if (p->entry && p != e->instance) fold(p);  // the statement's inline expressions
    }
    double micros = (double)total * toMicros;
    frameMicros = frameMicros == 0 ? micros : frameMicros + (micros - frameMicros) * METER_WEIGHT;
}

double LiveSession::Average(const PlugIn *plugin) { return plugin ? plugin->meter.averageMicros : 0; }

const PlugInEntry *LiveSession::SceneList() const {
    if (phase != LIVE_SCENES || broken[seq.current]) return nullptr;
    return seq.lists[seq.current];
}

PlugIn *LiveSession::SceneOutput() const {
    if (phase != LIVE_SCENES || broken[seq.current]) return nullptr;
    return seq.outputs[seq.current];
}

double LiveSession::SceneSeconds() const { return paused ? (pausedAt - sceneStart) * sceneSpeed : tim_SceneTime(); }

double LiveSession::MusicSeconds() const { return mus_Position() / Bps(); }

void LiveSession::SetLoop(double fromSeconds, double toSeconds) {
    loopFrom = fromSeconds;
    loopTo = toSeconds > fromSeconds ? toSeconds : fromSeconds;
}

bool LiveSession::Loop(double *fromSeconds, double *toSeconds) const {
    *fromSeconds = loopFrom;
    *toSeconds = loopTo;
    return loopTo > loopFrom;
}

std::vector<LiveProblem> LiveSession::Problems() const {
    std::vector<LiveProblem> problems;
    if (!lastError.empty()) problems.push_back({true, lastErrorLine, lastError});
    problems.insert(problems.end(), warnings.begin(), warnings.end());
    return problems;
}

std::string LiveSession::ScriptLine(int n) const {
    if (n <= 0) return "";
    std::string path = dir + "/brumtolin.plg";
    char why[200];
    FILE *f = sys_OpenRegular(path.c_str(), FILE_MAX_SCRIPT, why, sizeof why);
    if (!f) return "";
    std::string line;
    int at = 1, c;
    while ((c = fgetc(f)) != EOF) {
        if (c == '\n') {
            if (at++ == n) break;
            continue;
        }
        if (at == n && c != '\r' && line.size() < 4096) line += (char)c;
    }
    fclose(f);
    return line;
}
