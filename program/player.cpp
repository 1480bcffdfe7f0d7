#include "program/player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/state.h"
#include "graph/entry.h"
#include "graph/failure.h"
#include "graph/plugin.h"
#include "platform/music.h"
#include "program/build_problem.h"
#include "video/screen.h"
#include "video/stats.h"

// A switch fades the old scene out by FADE_STEP levels a frame from 0 until it is below
// FADE_BLACK + 1 (seven frames, the last at -70); the new scene comes in from FADE_BLACK by the
// same steps (-54, -44, ... -4, 0).
enum { FADE_STEP = 10, FADE_BLACK = -64 };
// After the title, the black frame is shown twice: at the level just above black, then at the
// intro palette's own, so the display holds the intro's colours before the music starts.
enum { BLACK_IN_FRAMES = 2, BLACK_IN_FIRST_LEVEL = -63 };
// Pausing holds the moment of the frame on screen when it was drawn at most this long ago
// (frames come every few milliseconds; a longer gap is a still picture's wait).
const double PAUSE_FRAME_SECONDS = 0.25;

DemoPlayer::DemoPlayer() { frame = img_Create(SCREEN_WIDTH, SCREEN_HEIGHT); }

void DemoPlayer::SetPictures(const IndexedImage *titlePicture, const Palette *titleColours,
                             const IndexedImage *endImage, const Palette *endColours) {
    title = titlePicture;
    titlePalette = titleColours;
    endPicture = endImage;
    endPalette = endColours;
}

void DemoPlayer::SetIntro(const DemoIntro &loaded) {
    intro_Free(&intro);
    intro = loaded;
    introPaletteDue = true;
}

void DemoPlayer::SetScene(int key, PlugInEntry *list, PlugIn *output, double speed) {
    key &= 0xFF;
    if (lists[key] != list) lst_Free(lists[key]);
    lists[key] = list;
    outputs[key] = output;
    speeds[key] = speed;
    broken[key] = false;
    if ((stage == STAGE_SCENES || stage == STAGE_FIRST_SCENE) && key == current) sceneSpeed = speed;
}

void DemoPlayer::Release() {
    for (int key = 0; key < 256; key++) {
        lst_Free(lists[key]);
        lists[key] = nullptr;
        outputs[key] = nullptr;
    }
    intro_Free(&intro);
}

void DemoPlayer::BeginPicture(int mode, const IndexedImage *picture, const Palette *palette) {
    sceneSpeed = 1.0;
    sceneStart = tim_Seconds();
    pic_Begin(&still, mode, picture, frame, palette);
}

void DemoPlayer::ResetClock() {
    sceneSpeed = 1.0;
    sceneStart = 0;
    fadeLevel = 0;
    memset(keyHit, 0, sizeof keyHit);
    tim_Start();
}

void DemoPlayer::StartTitle() {
    sceneSpeed = 1.0;
    fadeLevel = 0;
    memset(keyHit, 0, sizeof keyHit);
    followsMusic = true;
    stage = STAGE_TITLE;
    BeginPicture(1, title, titlePalette);
}

void DemoPlayer::StartScenes() {
    followsMusic = true;
    musicEnded = false;
    stage = STAGE_SCENES_DUE;
}

void DemoPlayer::StartScene(int key) {
    followsMusic = false;
    musicEnded = false;
    stage = STAGE_SCENES;
    current = pending = key & 0xFF;
    fadingOut = 0;
    keyHit[frameKey] = 0;
    frameKey = 0;
    fadeLevel = 0;
    sceneSpeed = speeds[current];
    sceneStart = tim_Seconds();
}

DemoPhase DemoPlayer::Phase() const {
    switch (stage) {
    case STAGE_IDLE: return DEMO_STARTING;
    case STAGE_TITLE:
    case STAGE_BLACK_IN: return DEMO_TITLE;
    case STAGE_BLANK: return DEMO_BLANK;
    case STAGE_INTRO: return DEMO_INTRO;
    case STAGE_SCENES_DUE:
    case STAGE_FIRST_SCENE:
    case STAGE_SCENES: return DEMO_SCENES;
    case STAGE_END: return DEMO_END;
    case STAGE_DONE: return DEMO_DONE;
    }
    return DEMO_DONE;
}

bool DemoPlayer::QuitAsked() const { return quit || gfx_QuitAsked(); }

// ---------------------------------------------------------------------------------------------
// One frame.

PlayerShow DemoPlayer::Draw() {
    if (loopTo > loopFrom && !paused && mus_Position() >= (int64_t)(loopTo * mus_BytesPerSecond()))
        SeekPosition((int64_t)(loopFrom * mus_BytesPerSecond()));
    if (paused) {
        // The clock stands, the drawing does not: a change (a seek, a tweak, a rebuilt scene)
        // draws the frame of the paused time, and a fade goes on frame by frame to its end.
        keysAfter = false;
        bool fading = (stage == STAGE_SCENES || stage == STAGE_FIRST_SCENE) && (fadingOut || fadeLevel < 0);
        if (!redraw && !fading) return PLY_NOTHING;
    }
    // One clock reading for the whole frame, as for the music: every plug-in sees the same
    // moment, and the frame on screen is exactly the one of its time. A paused frame is drawn at
    // the paused moment, the same picture however often it is drawn again (an edit elsewhere, a
    // tweak), whatever its work costs.
    struct HeldClock {
        explicit HeldClock(double at) { tim_Hold(at); }
        ~HeldClock() { tim_Hold(-1); }
    } held(paused ? pausedAt : tim_Seconds());
    frameAt = timeNow;
    redraw = false;
    keysAfter = stage != STAGE_BLACK_IN && stage != STAGE_SCENES_DUE && stage != STAGE_FIRST_SCENE;
    // The music position the frame's values follow: one reading for the whole frame.
    int bytesPerSecond = mus_BytesPerSecond();
    frameMusic = bytesPerSecond > 0 ? (double)mus_Position() / bytesPerSecond : 0.0;
    switch (stage) {
    case STAGE_TITLE:
        switch (pic_Step(&still)) {
        case PIC_FRAME: return PLY_FRAME;
        case PIC_HOLD: holdSeconds = still.holdLeft; return PLY_HOLD;
        case PIC_DONE: break;
        }
        stage = STAGE_BLACK_IN;
        blackFrames = 0;
        if (frame) memset(frame->pixels, 0, (size_t)SCREEN_WIDTH * SCREEN_HEIGHT);
        // fall through
    case STAGE_BLACK_IN:
        keysAfter = false;
        if (!intro.palette || !frame) {  // nothing to show it with: on to the black
            blackFrames = BLACK_IN_FRAMES;
            return PLY_NOTHING;
        }
        gfx_Show(frame, intro.palette, 1, blackFrames == 0 ? BLACK_IN_FIRST_LEVEL : 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        blackFrames++;
        introPaletteDue = false;
        return PLY_FRAME;
    case STAGE_BLANK:
        if (tim_SceneTime() < DEMO_BLANK_SECONDS) return DrawIntro(false);
        stage = STAGE_INTRO;
        sceneStart = tim_Seconds();
        // fall through
    case STAGE_INTRO:
        if (tim_SceneTime() < DEMO_INTRO_SECONDS) return DrawIntro(true);
        stage = STAGE_SCENES_DUE;
        // fall through
    case STAGE_SCENES_DUE: {
        // The first scene comes on without a fade; its first frame's time is not counted. It
        // is on screen (Scene) from the next frame on.
        int first = seq_SceneTable[0].key;
        sta_Begin();
        stage = STAGE_FIRST_SCENE;
        keysAfter = false;
        fadeLevel = 0;
        fadingOut = 0;
        sceneSpeed = speeds[first];
        sceneStart = tim_Seconds();
        drawn = first;
        if (!outputs[first] || broken[first]) return PLY_NOTHING;
        outputs[first]->GetStream(256, 256);
        return PLY_FRAME;
    }
    case STAGE_FIRST_SCENE:  // the first frame failed before Shown came: as a scene's frame
        stage = STAGE_SCENES;
        current = pending = seq_SceneTable[0].key;
        return DrawScene();
    case STAGE_SCENES: return DrawScene();
    case STAGE_END:
        if (pic_Step(&still) == PIC_FRAME) return PLY_FRAME;
        stage = STAGE_DONE;
        return PLY_NOTHING;
    case STAGE_IDLE:
    case STAGE_DONE: break;
    }
    return PLY_NOTHING;
}

// A frame of the black or of the 3D intro, in the intro's palette; nothing while a tool has
// not given the intro yet.
PlayerShow DemoPlayer::DrawIntro(bool scene) {
    if (!intro.palette || !frame) return PLY_NOTHING;
    memset(frame->pixels, 0, (size_t)SCREEN_WIDTH * SCREEN_HEIGHT);
    if (scene) intro_Draw(&intro, tim_SceneTime());
    gfx_Show(frame, intro.palette, introPaletteDue, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    introPaletteDue = false;
    return PLY_FRAME;
}

PlayerShow DemoPlayer::DrawScene() {
    if (fadingOut) {
        if (fadeLevel > FADE_BLACK) fadeLevel -= FADE_STEP;
    } else {
        if (fadeLevel < 0) fadeLevel += FADE_STEP;
        if (fadeLevel > 0) fadeLevel = 0;
    }
    introPaletteDue = true;
    drawn = current;
    if (!outputs[current] || broken[current]) return PLY_NOTHING;
    outputs[current]->GetStream(256, 256);
    return PLY_FRAME;
}

void DemoPlayer::Shown() {
    switch (stage) {
    case STAGE_BLACK_IN:
        if (blackFrames < BLACK_IN_FRAMES) return;
        if (musicHeld) {
            musicHeld = false;
            mus_Pause(0);
        } else {
            mus_Play();
        }
        stage = STAGE_BLANK;
        sceneStart = tim_Seconds();
        return;
    case STAGE_FIRST_SCENE:
        sceneStart = tim_Seconds();
        current = pending = seq_SceneTable[0].key;
        keyHit[frameKey] = 0;
        frameKey = 0;
        stage = STAGE_SCENES;
        return;
    case STAGE_SCENES:
        // Each key's flag is seen by exactly one frame.
        keyHit[frameKey] = 0;
        frameKey = 0;
        // The switch point: the old scene has faded to black; the new one starts its time now.
        if (fadingOut && fadeLevel < FADE_BLACK + 1) {
            sceneStart = tim_Seconds();
            current = pending;
            fadeLevel = FADE_BLACK;
            fadingOut = 0;
            sceneSpeed = speeds[pending];
        }
        return;
    default: return;
    }
}

bool DemoPlayer::TakesKeys() const { return keysAfter; }

void DemoPlayer::Input(int key) {
    if (key == KEY_ESCAPE) {  // before the switch table: Escape always wins
        quit = true;
        return;
    }
    if (stage != STAGE_SCENES || musicEnded) return;
    if (followsMusic) {
        int32_t position = mus_Position();
        key = seq_TableKey(position, current, pending, key);
        if (position > SEQ_END_POSITION) {
            if (endPicture) {
                stage = STAGE_END;
                BeginPicture(0, endPicture, endPalette);
            } else {
                musicEnded = true;  // a tool goes on: the last scene stays
            }
            return;
        }
    }
    if (key == 0) return;
    frameKey = key & 0xFF;
    keyHit[frameKey] = 1;
    if (frameKey == current || !outputs[frameKey]) return;
    fadingOut = 1;
    fadeLevel = 0;
    pending = frameKey;
}

// ---------------------------------------------------------------------------------------------
// Moves.

void DemoPlayer::Thaw() {
    if (!paused) return;
    double now = tim_Seconds();
    sceneStart += now - pausedAt;
    pausedAt = now;
}

void DemoPlayer::EnterScene(int key) {
    current = pending = key;
    fadingOut = 0;
    keyHit[frameKey] = 0;
    frameKey = 0;
    fadeLevel = FADE_BLACK;
}

void DemoPlayer::SeekPosition(int64_t bytes) {
    if (bytes < 0) bytes = 0;
    int64_t reached = mus_Seek((int)std::min<int64_t>(bytes, INT32_MAX));
    if (reached >= 0) bytes = reached;
    Thaw();
    if (musicHeld) {
        musicHeld = false;
        if (!paused) mus_Pause(0);
    }
    double now = tim_Seconds();
    if (paused) pausedAt = now;  // the paused moment is the one sought
    double bps = (double)mus_BytesPerSecond();
    musicEnded = false;
    followsMusic = true;
    redraw = true;
    DemoPoint at = tml_AtPosition(bytes, (int)bps);
    if ((at.phase == DEMO_END || at.phase == DEMO_DONE) && endPicture) {
        stage = STAGE_END;
        BeginPicture(0, endPicture, endPalette);
        pic_Seek(&still, std::min(at.phaseTime, tml_EndSeconds()));
        return;
    }
    if (at.phase == DEMO_BLANK || at.phase == DEMO_INTRO) {
        stage = at.phase == DEMO_BLANK ? STAGE_BLANK : STAGE_INTRO;
        sceneSpeed = 1.0;
        fadeLevel = 0;
        introPaletteDue = true;
        sceneStart = now - at.phaseTime;
        return;
    }
    // Past the last position the last scene stays on, as far into it as the music is.
    int key = tml_SceneAt(bytes);
    if (stage != STAGE_SCENES || key != current || fadingOut) EnterScene(key);
    stage = STAGE_SCENES;
    sceneSpeed = speeds[key] > 0 ? speeds[key] : seq_Row(key)->speed;
    // A device that seeks by its own blocks may land a little before the scene's start.
    sceneStart = now - std::max(0.0, (double)(bytes - tml_SceneStart(key, (int)bps)) / bps);
}

void DemoPlayer::SeekTime(double seconds) {
    double titleSeconds = tml_TitleSeconds();
    if (seconds >= titleSeconds || !title) {
        double music = std::max(0.0, seconds - titleSeconds);
        SeekPosition((int64_t)std::floor(music * mus_BytesPerSecond()));
        return;
    }
    Thaw();
    redraw = true;
    musicEnded = false;
    followsMusic = true;
    mus_Seek(0);
    if (!musicHeld && !paused) mus_Pause(1);
    musicHeld = true;
    stage = STAGE_TITLE;
    BeginPicture(1, title, titlePalette);
    pic_Seek(&still, seconds);
}

void DemoPlayer::JumpToScene(int key) { SeekPosition(tml_SceneStart(key, mus_BytesPerSecond())); }

void DemoPlayer::SetPaused(bool pause) {
    if (pause == paused) return;
    if (pause) {
        // The moment of the frame on screen, when one was drawn just now: what shows is what
        // stays (a frame drawn again while paused shows the same picture).
        double now = tim_Seconds();
        pausedAt = frameAt >= 0 && frameAt <= now && now - frameAt < PAUSE_FRAME_SECONDS ? frameAt : now;
        paused = true;
    } else {
        Thaw();
        paused = false;
    }
    if (!musicHeld) mus_Pause(pause ? 1 : 0);
}

void DemoPlayer::RestartScene() {
    Thaw();
    sceneStart = tim_Seconds();
    if (paused) pausedAt = sceneStart;
    redraw = true;
}

void DemoPlayer::SetLoop(double fromSeconds, double toSeconds) {
    loopFrom = fromSeconds;
    loopTo = toSeconds > fromSeconds ? toSeconds : fromSeconds;
}

bool DemoPlayer::Loop(double *fromSeconds, double *toSeconds) const {
    *fromSeconds = loopFrom;
    *toSeconds = loopTo;
    return loopTo > loopFrom;
}

double DemoPlayer::SceneSeconds() const { return paused ? (pausedAt - sceneStart) * sceneSpeed : tim_SceneTime(); }

bool DemoPlayer::AskAhead(PlugIn *value, double from, double to, int n, float *out) {
    // tim_SceneTime() = (tim_Seconds() - sceneStart) * sceneSpeed: each request sets sceneStart
    // so that the scene time is the one asked.
    // The music moves a second a second where the scene time moves sceneSpeed: the music
    // position of scene time t is frameMusic + (t - now) / speed.
    double savedStart = sceneStart, savedNow = timeNow, savedMusic = frameMusic;
    double speed = sceneSpeed != 0 ? sceneSpeed : 1.0;
    double now = tim_SceneTime();
    bool ok = true;
    try {
        for (int i = 0; i < n; i++) {
            double t = n > 1 ? from + (to - from) * i / (n - 1) : from;
            sceneStart = tim_Seconds() - t / speed;
            frameMusic = savedMusic + (t - now) / speed;
            out[i] = value->GetValue();
        }
    } catch (const ScriptError &) {
        ok = false;
    }
    sceneStart = savedStart;
    timeNow = savedNow;
    frameMusic = savedMusic;
    return ok;
}

// ---------------------------------------------------------------------------------------------

PlyThreadKeep::PlyThreadKeep()
    : now(timeNow), start(sceneStart), speed(sceneSpeed), music(frameMusic), fade(fadeLevel),
      offScreen(gfx_SetThreadOffScreen(true)) {
    memcpy(keys, keyHit, sizeof keys);
}

PlyThreadKeep::~PlyThreadKeep() {
    timeNow = now;
    sceneStart = start;
    sceneSpeed = speed;
    frameMusic = music;
    fadeLevel = fade;
    memcpy(keyHit, keys, sizeof keys);
    gfx_SetThreadOffScreen(offScreen);
}

void ply_TryFrame(PlugIn *output, double speed) {
    PlyThreadKeep keep;
    fadeLevel = 0;
    frameMusic = 0;
    memset(keyHit, 0, sizeof keyHit);
    sceneSpeed = speed;
    sceneStart = tim_Seconds();
    output->GetStream(256, 256);
}

static const PlyEditHooks *editHooks = nullptr;

void ply_SetEditHooks(const PlyEditHooks *hooks) { editHooks = hooks; }

PlayerShow ply_DrawTrapped(DemoPlayer *player, BuildProblem *failed) {
    failed->message.clear();
    ScriptTrap trap;
    try {
        return player->Draw();
    } catch (const ScriptError &error) {
        int key = player->DrawnScene();
        player->SetBroken(key);
        const SceneRow *row = seq_Row(key);
        *failed = bld_Problem(row ? row->section : seq_SceneTable[0].section, error);
        return PLY_NOTHING;
    }
}

// One frame drawn; with an editor's hooks, a scene's script error leaves that scene out.
static PlayerShow DrawFrame(DemoPlayer *player) {
    if (!editHooks) return player->Draw();
    BuildProblem failed;
    PlayerShow show = ply_DrawTrapped(player, &failed);
    if (!failed.message.empty() && editHooks->drawFailed) editHooks->drawFailed(player->DrawnScene(), failed);
    return show;
}

void ply_Run(DemoPlayer *player) {
    while (!player->Ended() && !player->QuitAsked()) {
        PlayerShow show = DrawFrame(player);
        if (player->Ended()) break;
        // Under an editor a frame is shown even when nothing was drawn (paused, a scene left
        // out): the last picture stays, and showing it is where the browser's page gets its turn.
        if (show == PLY_FRAME || (editHooks && show == PLY_NOTHING))
            gfx_Present();
        else if (show == PLY_HOLD)
            gfx_Wait(player->HoldSeconds());
        player->Shown();
        if (player->TakesKeys()) player->Input(key_Read());
        if (editHooks && editHooks->betweenFrames) editHooks->betweenFrames(player);
    }
}
