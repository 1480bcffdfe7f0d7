// The demo player: the one piece that runs the demo. It holds the running order (the title,
// one second of black as the music starts, the 3D intro, the scenes, the end picture), the
// scenes' sequencer with its palette fades and switches, and the scene clock: it is the only
// writer of sceneStart, sceneSpeed, fadeLevel and keyHit. The program plays it from the title;
// the tools drive the same player (live seeks, pauses and loops it, capture and the browser's
// still run the program's loop on a virtual clock, docshot and live --check play one scene).
//
// One frame is three calls by the loop around it, so that showing the frame, a tool's panels
// and its actions all happen between frames, never inside a scene's work:
//     PlayerShow show = player.Draw();      // draws the frame and hands it to the display
//     show == PLY_FRAME: gfx_Present();     // (PLY_HOLD: gfx_Wait(player.HoldSeconds()))
//     player.Shown();                       // the key flags cleared, a finished fade-out switched
//     if (player.TakesKeys()) player.Input(key_Read());
// until player.QuitAsked() (Escape, the close button, a signal) or player.Ended().
#pragma once
#include <cstdint>

#include "base/image.h"
#include "program/intro.h"
#include "program/picture.h"
#include "program/sequencer.h"
#include "program/timeline.h"

class PlugIn;
struct PlugInEntry;

enum PlayerShow { PLY_NOTHING, PLY_FRAME, PLY_HOLD };

class DemoPlayer {
public:
    DemoPlayer();
    DemoPlayer(const DemoPlayer &) = delete;
    DemoPlayer &operator=(const DemoPlayer &) = delete;

    // --- What it plays: kept until Release frees it (a scene's statements also when the scene
    // is set anew); the pictures stay the caller's. The 640 x 480 drawing surface of the intro and the still pictures (nullptr when it could
    // not be made).
    IndexedImage *Frame() const { return frame; }
    void SetPictures(const IndexedImage *title, const Palette *titlePalette, const IndexedImage *endPicture,
                     const Palette *endPalette);
    // Takes the intro (a tool may give it later than the scenes: until then the black and the
    // intro show nothing).
    void SetIntro(const DemoIntro &intro);
    // The scene of key: its statements (taken; the list it replaces is freed), its output and
    // its speed. A key selects a scene only when its output is set.
    void SetScene(int key, PlugInEntry *list, PlugIn *output, double speed);
    PlugInEntry *SceneList(int key) const { return lists[key & 0xFF]; }
    PlugIn *SceneOutput(int key) const { return outputs[key & 0xFF]; }
    // A scene that failed while drawn (a tool that goes on after script errors) is not asked
    // again until it is set anew.
    void SetBroken(int key) { broken[key & 0xFF] = true; }
    bool Broken(int key) const { return broken[key & 0xFF]; }
    // Frees every scene's statements and the intro.
    void Release();

    // --- Where it starts.
    // The scene clock at 0 and the demo clock started, before the scenes are built (their
    // first requests run on it).
    void ResetClock();
    void StartTitle();   // the program: from the title picture
    void StartScenes();  // from the first scene, as the intro ends
    // One scene from its time 0, without fades or the music's switches (docshot, live --check).
    void StartScene(int key);

    // --- One frame (see above).
    PlayerShow Draw();
    double HoldSeconds() const { return holdSeconds; }
    void Shown();
    bool TakesKeys() const;
    // The key read after the frame (0 for none): Escape asks to quit; the music's position
    // drives the switch table and the end; a scene key starts a fade toward its scene; every
    // key reaches the plug-ins through keyHit for one frame.
    void Input(int key);
    void Quit() { quit = true; }
    bool QuitAsked() const;
    bool Ended() const { return stage == STAGE_DONE; }

    // --- Moves (live).
    // The phase and scene the demo shows at a music byte, as far into it as the music is (the
    // music is moved there). Past the music's last position the end picture, or for a player
    // without one (live) the last scene.
    void SeekPosition(int64_t bytes);
    void JumpToScene(int key);  // to the music position where the scene comes on
    // The demo at `seconds` from the title's first frame: in the title (the music back at its
    // start, held until the title is over), or at the music position of that time; past the
    // music's last position the end picture, or for a player without one the last scene.
    void SeekTime(double seconds);
    void SetPaused(bool paused);
    bool Paused() const { return paused; }
    void RestartScene();  // scene time from 0; the music goes on
    // A paused player draws the next frame at the paused time (a number changed, a scene set).
    void AskRedraw() { redraw = true; }
    // A range of music seconds that plays again and again; to <= from: none.
    void SetLoop(double fromSeconds, double toSeconds);
    bool Loop(double *fromSeconds, double *toSeconds) const;
    // A value of the scene asked at n scene times from..to (for a curve ahead of the picture):
    // the clock is set for each request and put back. False when a request failed (a script
    // error under the caller's trap); the scene's state is whatever the requests left.
    bool AskAhead(PlugIn *value, double from, double to, int n, float *out);

    // --- Where it is.
    DemoPhase Phase() const;
    int Scene() const { return current; }      // key of the scene on screen in DEMO_SCENES
    int DrawnScene() const { return drawn; }   // key of the scene the last Draw asked for a frame
    bool FadingOut() const { return fadingOut != 0; }
    bool MusicEnded() const { return musicEnded; }  // the last position passed with no end picture
    double SceneSeconds() const;  // the scene time now (paused: where it stopped)

private:
    enum Stage {
        STAGE_IDLE, STAGE_TITLE, STAGE_BLACK_IN, STAGE_BLANK, STAGE_INTRO, STAGE_SCENES_DUE, STAGE_FIRST_SCENE,
        STAGE_SCENES, STAGE_END, STAGE_DONE
    };
    void EnterScene(int key);  // on screen at once, fading in from black
    void BeginPicture(int mode, const IndexedImage *picture, const Palette *palette);
    PlayerShow DrawIntro(bool intro);
    PlayerShow DrawScene();
    void Thaw();  // while paused: the scene time stays where it stopped

    Stage stage = STAGE_IDLE;
    IndexedImage *frame = nullptr;
    const IndexedImage *title = nullptr, *endPicture = nullptr;
    const Palette *titlePalette = nullptr, *endPalette = nullptr;
    DemoIntro intro{};
    PictureRun still{};
    double holdSeconds = 0;
    bool keysAfter = false;      // the frame drawn is followed by a key read
    int blackFrames = 0;         // of the two black frames before the music
    bool introPaletteDue = true; // the next black or intro frame writes the intro palette

    PlugInEntry *lists[256] = {};
    PlugIn *outputs[256] = {};
    double speeds[256] = {};
    bool broken[256] = {};
    int current = 0;     // key of the scene on screen
    int pending = 0;     // key of the scene being switched to (current when none)
    int fadingOut = 0;   // set while the screen fades out before a switch
    int frameKey = 0;    // key taken in this frame
    int drawn = 0;       // key of the scene last asked for a frame
    bool followsMusic = true;
    bool musicEnded = false;
    bool musicHeld = false;  // a seek into the title holds the music until the title is over

    bool quit = false;
    bool paused = false, redraw = false;
    double pausedAt = 0;
    double frameAt = -1;  // the clock of the last frame drawn
    double loopFrom = 0, loopTo = 0;
};

// The program's loop: plays the player until it ends or quitting is asked.
void ply_Run(DemoPlayer *player);

struct BuildProblem;
// One frame drawn under a trap (a tool's loop, and the program's under an editor): a scene that
// fails while drawn is left out (SetBroken) until it is set anew, *failed tells why (its
// message is "" when nothing failed) and the frame shows nothing new.
PlayerShow ply_DrawTrapped(DemoPlayer *player, BuildProblem *failed);

// What an editor around the program's loop does (the browser's editor): betweenFrames runs
// after each frame is shown and before the next is drawn (where scenes may be swapped, the
// music sought and the player paused), and with these hooks set a frame is drawn under a trap:
// a scene that fails while drawn is left out until it is set anew, drawFailed is told, and the
// run goes on. nullptr: the program's own loop, where a script error ends the program.
struct PlyEditHooks {
    void (*betweenFrames)(DemoPlayer *player);
    void (*drawFailed)(int key, const BuildProblem &problem);
};
void ply_SetEditHooks(const PlyEditHooks *hooks);

// What the shown scene reads of the calling thread between its frames (the scene clock, the
// fade, the keys, the frame's music position), taken on construction and put back on
// destruction whatever happened in between; meanwhile the thread's palettes and frames go
// nowhere. Around work that builds or tries scenes beside the shown one.
class PlyThreadKeep {
public:
    PlyThreadKeep();
    ~PlyThreadKeep();
    PlyThreadKeep(const PlyThreadKeep &) = delete;
    PlyThreadKeep &operator=(const PlyThreadKeep &) = delete;

private:
    double now, start, speed, music;
    int32_t fade;
    bool offScreen;
    uint8_t keys[256];
};

// A scene's first frame as it would come on screen (fade 0, its speed, its time 0, no key):
// a tool's trial of a scene built beside the shown one. It never touches what is shown: the
// frame goes nowhere, and the calling thread's scene clock, fade, keys and music position are
// put back as they were (a script error included), so the shown scene goes on untouched.
void ply_TryFrame(PlugIn *output, double speed);
