#include "tools/live/session.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

#include "base/archive.h"
#include "base/state.h"
#include "graph/constant.h"
#include "graph/entry.h"
#include "graph/failure.h"
#include "graph/param_check.h"
#include "graph/params.h"
#include "graph/plugin.h"
#include "platform/clock.h"
#include "platform/music.h"
#include "platform/regular_file.h"
#include "program/demo.h"
#include "program/scene_reload.h"
#include "program/plugin_types.h"
#include "program/timeline.h"
#include "tools/live/music_check.h"
#include "tools/music/analysis.h"
#include "video/screen.h"

namespace {

// The session whose warnings the script's warnings go to, and the scene they concern. A build
// on the builder thread keeps its own (the thread's buildWarnings), handed over with the build.
LiveSession *warningSession = nullptr;
thread_local const char *warningSection = "";
thread_local std::vector<LiveWarning> *buildWarnings = nullptr;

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

std::vector<std::string> LiveSession::TakeNotices() {
    std::vector<std::string> taken;
    taken.swap(notices);
    return taken;
}

namespace {

// Size, time and inode of a file: what tells a changed file without reading it.
std::string StatusOf(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "-";
    return std::to_string(st.st_size) + "." + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + "." + std::to_string(st.st_ino);
}

}  // namespace

// After a build is taken, with the archive open and no builder running: whether the archive's
// music table fits the track. The comparison reads the whole track, so it runs again only when
// the archive or the track changed on disk.
void LiveSession::CheckMusicTable() {
    std::string mp3 = dir + "/brumtolin.mp3";
    std::string stamp = StatusOf(dir + "/brumtolin.dat") + "|" + StatusOf(mp3);
    if (stamp != musicStamp) {
        musicStamp = stamp;
        musicMismatch = live_MusicTableMismatch(mp3);
        if (musicMismatch.empty() && remade) {
            remade.reset();  // the archive has a fitting table again
            mt_SetStandIn(nullptr);
        }
        if (!musicMismatch.empty() && !remaker.joinable()) StartRemake();
        std::string why;
        musicInUse = mt_Load(&why);
    }
    if (musicMismatch.empty()) return;
    std::string text = dir + "/brumtolin.dat: " + musicMismatch +
                       (remade ? "; until then live uses the table it remade from brumtolin.mp3"
                        : remakeFailure.empty() ? "; live is remaking it from brumtolin.mp3 in memory"
                                                : "; live could not remake it: " + remakeFailure);
    if (warned.insert(text).second) {
        pendingWarnings.push_back(text);
        warnings.push_back({false, 0, text});
    }
}

void LiveSession::StartRemake() {
    remakeDone = false;
    remakeStop = false;
    remakeFailure.clear();
    std::string mp3 = dir + "/brumtolin.mp3";
    remakeResult.reset();
    remakeWhy.clear();
    remaker = std::thread([this, mp3] {
        auto table = std::make_shared<MusicTable>();
        std::string why;
        if (ana_Analyse(mp3, MusicOptions(), table.get(), &why, [this](double) { return !remakeStop.load(); }))
            remakeResult = table;
        else
            remakeWhy = why;
        remakeDone.store(true, std::memory_order_release);
    });
}

// A finished remake stands in for the archive's table, and every scene is built again on it.
void LiveSession::TakeRemake() {
    if (!remaker.joinable() || !remakeDone.load(std::memory_order_acquire)) return;
    remaker.join();
    remade = std::move(remakeResult);
    remakeFailure = remakeWhy;
    if (remade) {
        mt_SetStandIn(remade);
        reloadAsked = true;
        char text[160];
        snprintf(text, sizeof text, "live: music table remade from brumtolin.mp3 in memory (%zu beats at %.1f beats a minute)",
                 remade->beats.size(), remade->bpm);
        notices.push_back(text);
    }
    musicStamp.clear();
}

std::vector<std::string> LiveSession::TakeWarnings() {
    std::vector<std::string> taken;
    taken.swap(pendingWarnings);
    return taken;
}

LiveSession::LiveSession(const std::string &folder) : dir(folder), scriptPath(folder + "/brumtolin.plg") {
    // Set once here, before any builder thread: the builders read them, and messages name the
    // script.
    lst_SetScript(scriptPath.c_str());
    typ_Register();
    warningSession = this;
    err_SetWarningHook(CollectWarning);
    watch.Add(dir + "/brumtolin.plg");
    watch.Add(dir + "/brumtolin.dat");
}

LiveSession::~LiveSession() {
    if (builder.joinable()) builder.join();
    if (remaker.joinable()) {
        remakeStop = true;  // the analysis stops at its next step
        remaker.join();
    }
    mt_SetStandIn(nullptr);
    if (warningSession == this) {
        warningSession = nullptr;
        err_SetWarningHook(nullptr);
    }
    player.Release();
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
    std::string script;  // the script's bytes as the build read them
    std::string error;
    int errorLine = 0;
    int errorKey = 0;  // the key of the scene that failed, 0 when none did
    std::vector<LiveWarning> warnings;
    double seconds = 0;  // the whole build, first frames included
    // The intro, read with the first build only: its palette, textures and 3D scene.
    bool introWanted = false;  // this build was to read the intro
    bool introRead = false;    // it did (what could be read is in intro)
    DemoIntro intro{};

    ~SceneBuild() {
        for (PlugInEntry *list : lists) lst_Free(list);
        intro_Free(&intro);
    }
};

namespace {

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
    char why[200];
    if (build->error.empty() && !sys_ReadRegular((dir + "/brumtolin.plg").c_str(), FILE_MAX_SCRIPT, &build->script, why, sizeof why))
        build->error = "Can't load brumtolin.plg! " + dir + "/brumtolin.plg " + why + ".";
    if (build->error.empty()) {
        // The intro is not part of what reloads: it is read once, by the first build, and a
        // part that is missing leaves it black.
        if (intro) {
            build->introRead = true;
            (void)intro_Load(&build->intro, introFrame);
        }
        for (int i = 0; i < SEQ_SCENES; i++) {
            const SceneRow &row = seq_SceneTable[i];
            try {
                double sceneStarted = tim_Seconds();
                warningSection = row.section;
                PlugInEntry *loaded = demo_LoadScene(row);
                if (build->old[i] && rld_SameStatements(loaded, build->old[i], &build->lines[i])) {
                    lst_Free(loaded);
                    build->kept[i] = true;
                    continue;
                }
                build->outputs[i] = demo_BuildLoaded(loaded);
                build->lists[i] = loaded;
                par_CheckNames(loaded);
                if (trial) ply_TryFrame(build->outputs[i], row.speed);
                double took = tim_Seconds() - sceneStarted;
                if (trial && took > limit) {
                    char why[200];
                    snprintf(why, sizeof why,
                             "took %.2f s to build and draw its first frame (more than %g s): not swapped in",
                             took, limit);
                    build->error = live_Where(row.section, 0) + why;
                    build->errorKey = row.key;
                    break;
                }
            } catch (const ScriptError &error) {
                build->error = live_Describe(row.section, error);
                build->errorLine = error.line;
                build->errorKey = row.key;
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
    if (build->introWanted && !build->introRead) introTried = false;  // the files could not be opened
    if (build->introRead) {
        player.SetIntro(build->intro);
        build->intro = DemoIntro{};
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
        failedKey = build->errorKey;
        lastReload = "failed";
        return -1;
    }
    heldWarnings.swap(shown);
    CheckMusicTable();
    for (int i = 0; i < SEQ_SCENES; i++) {
        int key = seq_SceneTable[i].key;
        if (build->kept[i]) {
            // The same statements, perhaps moved up or down the file; numbers changed in the
            // running graph (the workbench's tweaks) and not written go back to the script's.
            size_t n = 0;
            for (PlugInEntry *e = player.SceneList(key); e; e = e->next) {
                if (n < build->lines[i].size()) e->line = build->lines[i][n++];
                for (PlugIn *p = e->inputs; p; p = p->next)
                    if (Constant *c = p->entry ? nullptr : dynamic_cast<Constant *>(p))
                        if (c->param[0]) c->k = lst_Float(e, c->param, c->k);
            }
            continue;
        }
        player.SetScene(key, build->lists[i], build->outputs[i], seq_SceneTable[i].speed);
        build->lists[i] = nullptr;
    }
    lastError.clear();
    lastErrorLine = 0;
    failedKey = 0;
    reloads++;
    builtScript.swap(build->script);
    shownSavedAt = buildSavedAt;
    buildSavedAt = -1;
    saveToScreen = -1;
    char stamp[32];
    time_t now = time(nullptr);
    strftime(stamp, sizeof stamp, "ok %H:%M:%S", localtime(&now));
    lastReload = stamp;
    player.AskRedraw();
    return 1;
}

bool LiveSession::Reload() {
    if (builder.joinable()) builder.join();
    building.reset();
    SceneBuild build;
    build.introWanted = !introTried;
    introTried = true;
    BuildAll(dir, &build, player.Frame(), build.introWanted, 0);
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
        if (keep && !player.Broken(key)) building->old[i] = player.SceneList(key);
    }
    buildDone = false;
    reportedSlow = false;
    buildStarted = tim_Seconds();
    building->introWanted = !introTried;
    introTried = true;
    bool intro = building->introWanted;
    SceneBuild *build = building.get();
    std::string folder = dir;
    IndexedImage *introFrame = player.Frame();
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

// When the newest of the files was changed, on the demo clock: its status change time (a save
// by rename or by writing sets it) as an age now. The time from the save to the picture then
// counts the wait until the tool's loop saw the change too.
double SavedAt(const std::vector<std::string> &paths) {
    double newest = -1;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    for (const std::string &path : paths) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        double age = (double)(now.tv_sec - st.st_ctim.tv_sec) + (now.tv_nsec - st.st_ctim.tv_nsec) * 1e-9;
        newest = std::max(newest, tim_Seconds() - std::min(std::max(age, 0.0), 1.0));
    }
    return newest;
}

int LiveSession::Update() {
    TakeRemake();
    std::vector<std::string> changed = watch.Changed();
    bool fresh = !changed.empty() && !IsOwnWrite(changed);
    if (fresh) {
        double at = SavedAt(changed);  // a file gone has no time of its own: now
        savedAt = at >= 0 ? at : tim_Seconds();
    }
    if (fresh || reloadAsked) {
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
        buildSavedAt = savedAt;
        savedAt = -1;
        StartBuild(!buildAll);
        buildAll = false;
    }
    return result;
}

bool LiveSession::AbandonBuild() {
    bool abandoned = false;
    // A music table being remade takes seconds: it is not waited for either.
    if (remaker.joinable()) {
        remakeStop = true;
        if (remakeDone.load(std::memory_order_acquire)) {
            remaker.join();
        } else {
            remaker.detach();
            abandoned = true;
        }
    }
    if (!builder.joinable()) return abandoned;
    if (buildDone.load(std::memory_order_acquire)) {
        builder.join();
        return abandoned;
    }
    // What the build holds goes with the process.
    builder.detach();
    (void)building.release();
    return true;
}

LivePhase LiveSession::Phase() const {
    switch (player.Phase()) {
    case DEMO_BLANK: return LIVE_BLACK;
    case DEMO_INTRO: return LIVE_INTRO;
    default: return LIVE_SCENES;
    }
}

void LiveSession::SeekTo(int64_t bytes) { player.SeekPosition(bytes); }

void LiveSession::JumpToScene(int key) { player.JumpToScene(key); }

void LiveSession::SeekBy(double seconds) { SeekTo(mus_Position() + (int64_t)llround(seconds * Bps())); }

bool LiveSession::Key(int key) {
    if (key == KEY_ESCAPE) return false;
    int named = key & ~VKEY_SHIFT;
    bool shift = key & VKEY_SHIFT;
    if (seq_IsSceneKey(key)) {
        JumpToScene(key);
    } else if (named == VKEY_LEFT || named == VKEY_RIGHT) {
        double step = shift ? SEEK_FINE_SECONDS : SEEK_SECONDS;
        SeekBy(named == VKEY_LEFT ? -step : step);
    } else if (named == VKEY_F5) {
        reloadAsked = true;
    } else if (named == VKEY_F6) {
        SetPaused(!Paused());
    } else if (named == VKEY_F7) {
        RestartScene();
    } else if (key > 0 && key <= 0xFF) {
        passKey = key;
    }
    return true;
}

bool LiveSession::Frame() {
    int scene = player.Scene();
    bool drawn = false;
    {
        ScriptTrap trap;
        // The section warnings and errors are named by: the shown scene's, or before any scene
        // is on screen (the black, the intro, the first scene's first frame) the first one's.
        const SceneRow *row = seq_Row(scene);
        if (!row || player.Phase() != DEMO_SCENES) row = &seq_SceneTable[0];
        try {
            warningSection = row->section;
            plg_SetMeasuring(true);
            drawn = player.Draw() == PLY_FRAME;
            plg_SetMeasuring(false);
        } catch (const ScriptError &error) {
            // The scene is left out until it is built again; the rest goes on.
            plg_SetMeasuring(false);
            scene = player.DrawnScene();
            player.SetBroken(scene);
            lastError = live_Describe(seq_Row(scene) ? seq_Row(scene)->section : row->section, error);
            lastErrorLine = error.line;
        }
    }
    if (drawn) {
        if (player.Phase() == DEMO_SCENES) FoldMeters();
        gfx_Present();
        if (shownSavedAt >= 0) {
            saveToScreen = tim_Seconds() - shownSavedAt;
            shownSavedAt = -1;
        }
    }
    player.Shown();
    if (!player.Paused()) {
        int key = passKey;
        passKey = 0;
        player.Input(key);
    }
    return drawn;
}

std::string LiveSession::Hud() const {
    char line[512];
    const SceneRow *row = seq_Row(player.Scene());
    int position = mus_Position();
    LivePhase phase = Phase();
    const char *where = phase == LIVE_BLACK ? "black" : phase == LIVE_INTRO ? "intro" : nullptr;
    double sceneTime = player.SceneSeconds();
    char scene[96];
    if (where)
        snprintf(scene, sizeof scene, "%s %.1f s", where, sceneTime);
    else
        snprintf(scene, sizeof scene, "scene %c (%s) %.1f s", player.Scene(), row ? row->section : "?", sceneTime);
    snprintf(line, sizeof line, "live | %s | music %.2f s (%d B) | %s | reload %s%s%s", scene,
             position / Bps(), position, Paused() ? "paused" : player.MusicEnded() ? "end of music" : "playing",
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
    for (PlugInEntry *e = player.SceneList(player.Scene()); e; e = e->next) {
        if (e->instance) fold(e->instance);
        for (PlugIn *p = e->inputs; p; p = p->next)
            if (p->entry && p != e->instance) fold(p);  // the statement's inline expressions
    }
    double micros = (double)total * toMicros;
    frameMicros = frameMicros == 0 ? micros : frameMicros + (micros - frameMicros) * METER_WEIGHT;
}

double LiveSession::Average(const PlugIn *plugin) { return plugin ? plugin->meter.averageMicros : 0; }

const PlugInEntry *LiveSession::SceneList() const {
    if (Phase() != LIVE_SCENES || player.Broken(player.Scene())) return nullptr;
    return player.SceneList(player.Scene());
}

PlugIn *LiveSession::SceneOutput() const {
    if (Phase() != LIVE_SCENES || player.Broken(player.Scene())) return nullptr;
    return player.SceneOutput(player.Scene());
}

bool LiveSession::AwaitingScreen() const {
    return shownSavedAt >= 0 && tim_Seconds() - shownSavedAt < LIVE_SCREEN_WAIT_SECONDS;
}

double LiveSession::MusicSeconds() const { return mus_Position() / Bps(); }

bool LiveSession::AskAhead(PlugIn *value, double from, double to, int n, float *out) {
    bool measuring = plgMeasuring;
    plg_SetMeasuring(false);
    ScriptTrap trap;
    bool ok = player.AskAhead(value, from, to, n, out);
    plg_SetMeasuring(measuring);
    return ok;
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
