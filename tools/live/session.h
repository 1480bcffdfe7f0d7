// The live editor's session: the archive and the script of one folder, the eleven scene graphs
// built from them, and the demo's sequencer driven by the music, with the tool's own moves
// (jump, seek, pause, restart) and reloads that swap in new graphs while the music and the
// scene time go on.
//
// Where the demo would end on a script or plug-in error, the session reports it (LastError)
// and goes on: a failed reload keeps the graphs on screen, a scene that fails while drawn is
// left out until the next reload. Everything it builds runs under a ScriptTrap.
//
// Reloads in the tool's loop (Update) are built on a thread of their own and tried for one
// frame each, off screen, while the shown scene goes on: the window never waits for a build.
// A build whose scene takes longer than LIVE_MAX_BUILD_SECONDS to build or to draw its first
// frame is reported and not swapped in.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/image.h"
#include "graph/failure.h"
#include "program/player.h"
#include "tools/live/file_watch.h"
#include "values/music_table.h"

enum LivePhase { LIVE_BLACK, LIVE_INTRO, LIVE_SCENES };

const double LIVE_MAX_BUILD_SECONDS = 1.0;  // the default limit (SetBuildLimit)
const double LIVE_SCREEN_WAIT_SECONDS = 2.0;

// Something the scene maker should see: the reload's error, or a warning. line is the script's
// line of the statement concerned, 0 when none.
struct LiveProblem {
    bool error;
    int line;
    std::string text;  // as printed: "brumtolin.plg:114: scene10.plg: -> Error: ..."
};

// A warning as a build found it: the statement's line (0 none), the scene's section, the message.
struct LiveWarning {
    int line;
    std::string section, message;
};

struct SceneBuild;  // one build of every scene (session.cpp)

// Opens the archive of the folder and checks its script (regular files of bounded sizes): ""
// or the message, "Can't load brumtolin.plg! DIR/brumtolin.plg is a folder.".
std::string live_OpenFiles(const std::string &dir);

class LiveSession {
public:
    // The folder of brumtolin.dat and brumtolin.plg; the music is opened by the caller.
    explicit LiveSession(const std::string &dir);
    ~LiveSession();
    LiveSession(const LiveSession &) = delete;
    LiveSession &operator=(const LiveSession &) = delete;

    // Reads the archive and the script and builds every scene. On success the new graphs
    // replace the old from the next frame on (feedback state starts fresh); on failure the
    // old stay and LastError says why. The first call also loads the intro (pictures that are
    // missing leave it black).
    bool Reload();
    // Reloads when either file changed since the last look; 1 reloaded, -1 failed, 0 nothing.
    int ReloadIfChanged();
    // The tool's loop, once per iteration: a change of either file (or F5) starts a build on the
    // builder thread, and a finished build is swapped in or reported; it never waits for one.
    // 1 swapped in, -1 failed or refused, 0 nothing new.
    int Update();
    void AskReload() { reloadAsked = true; }
    // The tool is about to write the script with exactly this text, which the running scenes
    // already show (numbers tweaked in place): the change it makes is not reloaded.
    void ExpectOwnWrite(const std::string &text) { ownWrite = builtScript = text; }
    // The bytes of brumtolin.plg the scenes on screen were built from (what a write-back may
    // replace: a file that differs was saved since, and must not be overwritten); "" before the
    // first build.
    const std::string &BuiltScript() const { return builtScript; }
    // The longest a scene of a build in Update may take to build and draw its first frame.
    void SetBuildLimit(double seconds) { buildLimit = seconds; }
    bool Building() const { return builder.joinable() && !buildDone.load(); }
    // For the tool's end: a build or a music table's remake still under way is left running
    // (true; the process must then end without running its destructors, as the thread goes on
    // using the session); a finished one is taken back (false).
    bool AbandonBuild();

    // Playback from a music byte: the phase and scene the demo shows there, as far into the
    // scene as the music is.
    void SeekTo(int64_t bytes);
    void JumpToScene(int key);
    void SeekBy(double seconds);
    void SetPaused(bool paused) { player.SetPaused(paused); }
    bool Paused() const { return player.Paused(); }
    void RestartScene() { player.RestartScene(); }  // scene time from 0; the music goes on
    // Something the scene shows changed outside a build (a number tweaked): a paused screen
    // draws it.
    void AskRedraw() { player.AskRedraw(); }

    // One key press: 1-9, 0, T jump; Left/Right seek 5 s (with shift 1 s); F5 reloads; F6
    // pauses; F7 restarts the scene; other keys go to the scenes. False for Escape.
    bool Key(int key);
    // One frame of the player: drawn, shown (the workbench's panels are drawn as it is shown),
    // then the key for the scenes and the music's switches taken. False when nothing was drawn
    // (paused with nothing new, or a scene without a working graph), so the caller may show the
    // panels alone or wait instead.
    bool Frame();

    std::string Hud() const;
    const std::string &LastError() const { return lastError; }
    int LastErrorLine() const { return lastErrorLine; }
    // The error, if any, then this reload's warnings.
    std::vector<LiveProblem> Problems() const;
    // Line n of the script as it is on disk now (without its end of line); "" when none.
    std::string ScriptLine(int n) const;
    const std::string &Folder() const { return dir; }
    // Warnings since the last call, each once per reload: "brumtolin.plg:114: scene10.plg:
    // oscilator has no parameter 'frq'; did you mean 'freq'?", and values past a ceiling.
    std::vector<std::string> TakeWarnings();
    // What the session did on its own that the scene maker should hear of (a music table
    // remade in memory), each once.
    std::vector<std::string> TakeNotices();
    // The music table the scenes' music values read (the archive's, or one remade in memory);
    // nullptr when there is none.
    const MusicTable *MusicInUse() const { return musicInUse.get(); }
    // A warning about a statement, kept once per reload (a section many scenes include is
    // warned about with the first).
    void AddWarning(const PlugInEntry *where, const char *section, const char *message);
    LivePhase Phase() const;
    int Scene() const { return player.Scene(); }
    // The scene of key that stopped on an error while shown: left out (black) until the next build.
    bool SceneStopped(int key) const { return player.Broken(key); }
    // The key of the scene whose new statements failed the last build (the old graphs are
    // shown), 0 when the last build was taken.
    int FailedScene() const { return failedKey; }
    // Whether the scene of key shows a build older than the script: its new statements failed
    // the last build, so its statements' lines are not the script's (nothing is written back).
    bool SceneStale(int key) const { return staleScenes.count(key) != 0; }
    bool AnySceneStale() const { return !staleScenes.empty(); }
    int Reloads() const { return reloads; }
    double LastBuildSeconds() const { return lastBuildSeconds; }
    // From the save of the file to the first frame on screen of the scenes built from it, in
    // seconds: -1 until that frame is shown, and for reloads asked without a save (F5).
    double SaveToScreenSeconds() const { return saveToScreen; }
    // Built from a save and not on screen yet (given up after LIVE_SCREEN_WAIT_SECONDS: a scene
    // that cannot draw).
    bool AwaitingScreen() const;

    // For the workbench. The shown scene's statements and output (nullptr outside the scenes or
    // when it has no working graph); the scene's work in a frame, in microseconds (averaged; the
    // sum of its statements' own times, without the display), and each statement's own
    // (PlugInMeter, folded after every frame into Average).
    const PlugInEntry *SceneList() const;
    PlugIn *SceneOutput() const;
    double FrameMicros() const { return frameMicros; }
    static double Average(const PlugIn *plugin);  // microseconds a frame, of one plug-in
    double SceneSeconds() const { return player.SceneSeconds(); }  // paused: where it stopped
    double MusicSeconds() const;
    // A range of the music that plays again and again, with its scenes; to <= from: none.
    void SetLoop(double fromSeconds, double toSeconds) { player.SetLoop(fromSeconds, toSeconds); }
    bool Loop(double *fromSeconds, double *toSeconds) const { return player.Loop(fromSeconds, toSeconds); }
    // A value of the shown scene asked ahead at n scene times from..to (the Values panel's
    // curve); false when a request failed. The scene's clock is put back, nothing is measured.
    bool AskAhead(PlugIn *value, double from, double to, int n, float *out);

private:
    void FreeScenes();
    void AddWarningAt(int line, const char *section, const char *message, bool print);
    bool IsOwnWrite(const std::vector<std::string> &changed);
    void StartBuild(bool keep);
    int Adopt(SceneBuild *build);
    void FoldMeters();
    double Bps() const;

    std::string dir, scriptPath;
    DemoPlayer player;
    FileWatch watch;
    int passKey = 0;     // a key for the scenes, taken by the next frame
    int reloads = 0;
    std::string lastError, lastReload = "none";
    int lastErrorLine = 0;
    int failedKey = 0;
    std::set<int> staleScenes;  // SceneStale
    std::vector<std::string> pendingWarnings;
    std::vector<LiveProblem> warnings;  // this reload's, in order
    std::vector<LiveWarning> heldWarnings;  // of the scenes on screen, as built
    std::set<std::string> warned;  // since the last reload
    // The builder thread and its build; done is set by the thread as its last act.
    // The music table remade from the track when the archive's belongs to another one.
    void CheckMusicTable();
    void StartRemake();
    void TakeRemake();
    std::shared_ptr<const MusicTable> musicInUse;  // what the music values read, for the panels
    std::string musicStamp;     // the archive's and the track's status when last compared
    std::string musicMismatch;  // why the archive's table does not fit the track; "" when it does
    std::string remadeFor;      // the files' status the last remake was started for
    std::thread remaker;
    std::atomic<bool> remakeDone{false}, remakeStop{false};
    std::shared_ptr<const MusicTable> remakeResult;  // the remaker thread's, read once remakeDone
    std::string remakeWhy;
    std::shared_ptr<const MusicTable> remade;  // the window thread's: the table standing in
    std::string remakeFailure;
    std::vector<std::string> notices;
    std::thread builder;
    std::unique_ptr<SceneBuild> building;
    std::atomic<bool> buildDone{false};
    bool buildAgain = false;   // a change came while building
    bool buildAll = false;     // the archive changed, or F5: no scene is kept
    bool reloadAsked = false;  // F5
    std::string ownWrite;      // ExpectOwnWrite
    std::string builtScript;   // BuiltScript
    bool reportedSlow = false;  // the running build was said to be slow
    double buildStarted = 0;
    double buildLimit = LIVE_MAX_BUILD_SECONDS;
    double frameMicros = 0;
    double lastBuildSeconds = 0;
    // The save a build answers, on the demo clock (-1 none): seen, being built, adopted and
    // waiting for its first frame on screen; and the last figure.
    double savedAt = -1, buildSavedAt = -1, shownSavedAt = -1, saveToScreen = -1;
    bool introTried = false;  // the first build reads the intro
};
