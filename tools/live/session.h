// The live editor's session: the archive and the script of one folder, the eleven scene graphs
// built from them, and the demo's sequencer driven by the music, with the tool's own moves
// (jump, seek, pause, restart) and reloads that swap in new graphs while the music and the
// scene time go on.
//
// Where the demo would end on a script or plug-in error, the session reports it (LastError)
// and goes on: a failed reload keeps the graphs on screen, a scene that fails while drawn is
// left out until the next reload. Everything it builds runs under a ScriptTrap.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/image.h"
#include "graph/failure.h"
#include "program/sequencer.h"
#include "tools/live/file_watch.h"

enum LivePhase { LIVE_BLACK, LIVE_INTRO, LIVE_SCENES };

// Opens the archive of the folder and checks its script (regular files of bounded sizes): ""
// or the message, "Can't load brumtolin.plg! DIR/brumtolin.plg is a folder.".
std::string live_OpenFiles(const std::string &dir);
// Where a statement of a section is, for messages: "brumtolin.plg:114: scene10.plg: " (the
// script as the loader names it, without a leading "./"; no line when where is nullptr or
// has none).
std::string live_Where(const char *section, const PlugInEntry *where);
// "scene07.plg: -> Error: <message> ! (statement 'label')": the program's message, its section
// and, where known, its statement.
std::string live_Describe(const char *section, const ScriptError &error);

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

    // Playback from a music byte: the phase and scene the demo shows there, as far into the
    // scene as the music is.
    void SeekTo(int64_t bytes);
    void JumpToScene(int key);
    void SeekBy(double seconds);
    void SetPaused(bool paused);
    bool Paused() const { return paused; }
    void RestartScene();  // scene time from 0; the music goes on

    // One key press: 1-9, 0, T jump; Left/Right seek 5 s (with shift 1 s); F5 reloads; F6
    // pauses; F7 restarts the scene; other keys go to the scenes. False for Escape.
    bool Key(int key);
    // One frame of what the phase shows; false when nothing was drawn (paused with nothing
    // new, or a scene without a working graph), so the caller may wait instead.
    bool Frame();

    std::string Hud() const;
    const std::string &LastError() const { return lastError; }
    // Warnings since the last call, each once per reload: "brumtolin.plg:114: scene10.plg:
    // oscilator has no parameter 'frq'; did you mean 'freq'?", and values past a ceiling.
    std::vector<std::string> TakeWarnings();
    // A warning about a statement, kept once per reload (a section many scenes include is
    // warned about with the first).
    void AddWarning(const PlugInEntry *where, const char *section, const char *message);
    LivePhase Phase() const { return phase; }
    int Scene() const { return seq.current; }
    int Reloads() const { return reloads; }

private:
    void LoadIntro();
    void FreeScenes();
    void Thaw();  // while paused: the scene time stays where it stopped
    double Bps() const;

    std::string dir;
    Sequencer seq{};
    LivePhase phase = LIVE_SCENES;
    FileWatch watch;
    bool paused = false;
    bool redraw = true;  // something changed that a paused screen must show
    double pausedAt = 0;
    int passKey = 0;     // a key for the scenes, taken by the next frame
    bool broken[256] = {};
    bool ended = false;  // the music has passed its last position
    int reloads = 0;
    std::string lastError, lastReload = "none";
    std::vector<std::string> pendingWarnings;
    std::set<std::string> warned;  // since the last reload
    // The intro: its frame, palette and whether its 3D scene could be loaded.
    bool introTried = false, introLoaded = false;
    IndexedImage *frame = nullptr;
    Palette *introPalette = nullptr;
    IndexedImage *textures[3] = {};
};
