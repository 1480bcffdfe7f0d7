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
#include "program/scene_build.h"
#include "program/plugin_types.h"
#include "program/timeline.h"
#include "tools/live/music_check.h"
#include "tools/music/analysis.h"
#include "video/screen.h"

namespace {

// The session whose warnings the shown scenes' warnings go to, and the scene they concern (a
// build hears its own: program/scene_build.h).
LiveSession *warningSession = nullptr;
const char *warningSection = "";

void CollectWarning(const PlugInEntry *where, const char *message) {
    if (warningSession) warningSession->AddWarning(where, warningSection, message);
}

const double SEEK_SECONDS = 5.0, SEEK_FINE_SECONDS = 1.0;
// Each frame's share in the running averages of what the frame and its statements cost: about
// the last second at 60 frames a second.
const double METER_WEIGHT = 1.0 / 60;

}  // namespace

void LiveSession::AddWarning(const PlugInEntry *where, const char *section, const char *message) {
    AddWarningAt(where ? where->line : 0, section, message, true);
}

void LiveSession::AddWarningAt(int line, const char *section, const char *message, bool print) {
    if (!warned.insert(std::to_string(line) + message).second) return;
    std::string text = bld_Where(section, line) + message;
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
        // One remake for these files: a table remade (or a remake that failed) stands until the
        // archive or the track changes on disk, else every rebuild it asks would remake it again.
        if (!musicMismatch.empty() && !remaker.joinable() && remadeFor != stamp) {
            remadeFor = stamp;
            StartRemake();
        }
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

// One build of every scene, made on the builder thread (or, for Reload, on the caller's), and
// the intro with the first one. It owns what it holds until the session takes it.
struct SceneBuild {
    BuildRequest request;  // old: what the session shows, read only while the build runs
    BuildResult result;
    std::string error;     // the archive or the script could not be opened
    // The intro, read with the first build only: its palette, textures and 3D scene.
    bool introWanted = false;  // this build was to read the intro
    bool introRead = false;    // it did (what could be read is in intro)
    DemoIntro intro{};

    ~SceneBuild() { intro_Free(&intro); }
};

namespace {

// Builds every scene of dir's script into build (a scene whose statements read as the old ones
// is kept instead); with a limit (> 0), also draws each scene's first frame (off screen, on
// this thread's own scene time) and refuses a scene whose build and first frame take longer.
void BuildAll(const std::string &dir, SceneBuild *build, IndexedImage *introFrame, bool intro, double limit) {
    double started = tim_Seconds();
    build->error = live_OpenFiles(dir);
    if (!build->error.empty()) {
        build->result.seconds = tim_Seconds() - started;
        return;
    }
    // The intro is not part of what reloads: it is read once, by the first build, and a part
    // that is missing leaves it black.
    if (intro) {
        build->introRead = true;
        (void)intro_Load(&build->intro, introFrame);
    }
    build->request.trialLimit = limit;
    bld_Scenes(build->request, &build->result);
    build->result.seconds = tim_Seconds() - started;
}

}  // namespace

std::string live_OpenFiles(const std::string &dir) {
    std::string archive = dir + "/brumtolin.dat", script = dir + "/brumtolin.plg";
    char why[200];
    if (!dat_Init(archive.c_str())) return "Can't load brumtolin.dat! " + archive + " " + dat_Failure() + ".";
    if (!sys_CheckRegular(script.c_str(), FILE_MAX_SCRIPT, why, sizeof why))
        return "Can't load brumtolin.plg! " + script + " " + why + ".";
    return "";
}

// Takes a finished build: swaps in each scene that built; one that failed keeps the scene it
// had, and the first failure is reported.
int LiveSession::Adopt(SceneBuild *build) {
    if (build->introWanted && !build->introRead) introTried = false;  // the files could not be opened
    if (build->introRead) {
        player.SetIntro(build->intro);
        build->intro = DemoIntro{};
    }
    BuildResult &result = build->result;
    lastBuildSeconds = result.seconds;
    if (!build->error.empty()) {
        lastError = build->error;
        lastErrorLine = 0;
        failedKey = 0;
        lastReload = "failed";
        return -1;
    }
    // The warnings shown are the newest script's: the kept scenes' from when they were built
    // (said then), and the new ones. Those of a scene that failed stay held with its last good
    // build, shown again should its statements come back.
    std::vector<LiveWarning> shown, held;
    for (const LiveWarning &w : heldWarnings)
        for (int i = 0; i < SEQ_SCENES; i++) {
            SceneFate fate = result.scenes[i].fate;
            if (w.section != seq_SceneTable[i].section || fate == SCENE_BUILT) continue;
            held.push_back(w);
            if (fate != SCENE_FAILED) shown.push_back(w);
        }
    warned.clear();
    warnings.clear();
    for (const LiveWarning &w : shown) AddWarningAt(w.line, w.section.c_str(), w.message.c_str(), false);
    const BuildProblem *failure = nullptr;
    for (const BuildProblem &p : result.problems) {
        if (p.error) {
            if (!failure) failure = &p;
            continue;
        }
        AddWarningAt(p.line, p.section.c_str(), p.message.c_str(), true);
        for (int i = 0; i < SEQ_SCENES; i++)
            if (result.scenes[i].fate == SCENE_BUILT && p.section == seq_SceneTable[i].section)
                held.push_back({p.line, p.section, p.message});
    }
    heldWarnings.swap(held);
    CheckMusicTable();
    bld_Swap(build->request, &result, &player);
    builtScript.swap(result.script);
    staleScenes.clear();
    for (int i = 0; i < SEQ_SCENES; i++)
        if (result.scenes[i].fate == SCENE_FAILED) staleScenes.insert(seq_SceneTable[i].key);
    if (failure) {
        lastError = bld_Describe(*failure);
        lastErrorLine = failure->line;
        failedKey = result.FailedKey();
        lastReload = "failed";
        return -1;
    }
    lastError.clear();
    lastErrorLine = 0;
    failedKey = 0;
    reloads++;
    shownSavedAt = buildSavedAt;
    buildSavedAt = -1;
    saveToScreen = -1;
    char stamp[32];
    time_t now = time(nullptr);
    strftime(stamp, sizeof stamp, "ok %H:%M:%S", localtime(&now));
    lastReload = stamp;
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
    if (keep) bld_KeepShown(player, &building->request);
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
        gfx_SetThreadOffScreen(true);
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
    // The section warnings and errors are named by: the shown scene's, or before any scene is
    // on screen (the black, the intro, the first scene's first frame) the first one's.
    const SceneRow *row = seq_Row(scene);
    if (!row || player.Phase() != DEMO_SCENES) row = &seq_SceneTable[0];
    warningSection = row->section;
    plg_SetMeasuring(true);
    BuildProblem failed;
    bool drawn = ply_DrawTrapped(&player, &failed) == PLY_FRAME;
    plg_SetMeasuring(false);
    if (!failed.message.empty()) {  // the scene is left out until it is built again; the rest goes on
        lastError = bld_Describe(failed);
        lastErrorLine = failed.line;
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
