// The demo's running order. Everything is loaded and every scene graph built before the
// display opens; then the title, one second of black, ten seconds of 3D, and the scenes.
#include "program/demo.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/archive.h"
#include "base/state.h"
#include "graph/entry.h"
#include "graph/failure.h"
#include "graph/params.h"
#include "graph/plugin.h"
#include "intro3d/render.h"
#include "platform/dialog.h"
#include "platform/folder.h"
#include "platform/music.h"
#include "platform/process.h"
#include "png/png.h"
#include "program/picture.h"
#include "program/plugin_types.h"
#include "video/screen.h"
#include "video/stats.h"

static const char *const ARCHIVE_FILE = "brumtolin.dat";
static const char *const MUSIC_FILE = "brumtolin.mp3";
static const char *const WINDOW_TITLE = "Brumtolin / Gralk";
static const char *const DATA_NAME = "brumtolin";  // share/brumtolin of an installed program

static Sequencer seq;
static R3dRenderer intro;
static DemoPhase phase = DEMO_STARTING;

DemoPhase demo_Phase(void) { return phase; }
const Sequencer *demo_Sequencer(void) { return &seq; }

void win_CloseHook(void) {
    mus_Close();
    sta_Report();
    sys_Kill(sys_Signal() ? 128 + sys_Signal() : SYS_END_NORMAL);
}

static int AskFullScreen(void) {
    const char *setting = getenv("BRUMTOLIN_FULLSCREEN");
    if (setting && *setting) return strcmp(setting, "0") != 0;
    return sys_AskYesNo("Fullscreen?\n", "Fullscreen");
}

[[noreturn]] static void StartUpFailure(const char *message) {
    mus_Close();
    sys_MessageBox(message, "Error");
    sys_Exit(SYS_END_START_FAILED);
}

[[noreturn]] static void MissingAsset(const char *name) {
    char message[300];
    snprintf(message, sizeof message, "Can't load %s!", name);
    StartUpFailure(message);
}

static IndexedImage *Picture(const char *name) {
    IndexedImage *image = png_LoadImage(name);
    if (!image) MissingAsset(name);
    return image;
}

static Palette *LoadPalette(const char *name) {
    Palette *palette = pal_Load(name);
    if (!palette) MissingAsset(name);
    return palette;
}

// A script error ends the program with the music and the display closed.
static void CloseForError(void) {
    mus_Close();
    gfx_Exit();
}

PlugInEntry *demo_LoadScene(const SceneRow &row) {
    typ_Register();
    dat_SetDir(row.directory);
    PlugInEntry *loaded = lst_Load(row.section, nullptr);
    if (!loaded) lst_Fatal(nullptr, "section '%s' is missing from the script or empty", row.section);
    loaded->root = loaded;
    lst_SetRoot(loaded->next, loaded);
    return loaded;
}

PlugIn *demo_BuildLoaded(PlugInEntry *loaded) {
    try {
        PlugIn *output = plg_Get(loaded, "output");
        output->GetStream(0, 0);
        return output;
    } catch (...) {  // a script error caught by a trap or an exit hook: nothing stays behind
        lst_Free(loaded);
        throw;
    }
}

PlugIn *demo_BuildScene(const SceneRow &row, PlugInEntry **list) {
    PlugInEntry *loaded = demo_LoadScene(row);
    PlugIn *output = demo_BuildLoaded(loaded);
    *list = loaded;
    return output;
}

static void BuildScenes(Sequencer *s) {
    for (const SceneRow &row : seq_SceneTable) {
        s->outputs[row.key] = demo_BuildScene(row, &s->lists[row.key]);
        s->speeds[row.key] = row.speed;
    }
}

void demo_Load(DemoAssets *assets, Sequencer *s) {
    if (!dat_Init(ARCHIVE_FILE)) {
        char message[400];
        snprintf(message, sizeof message, "Can't load %s!\n%s %s.", ARCHIVE_FILE, ARCHIVE_FILE, dat_Failure());
        StartUpFailure(message);
    }
    mus_Open(MUSIC_FILE);
    err_SetEndHook(CloseForError);
    if (!gfx_Start()) StartUpFailure(*gfx_StartFailure() ? gfx_StartFailure() : "Can't start the display library!");

    IndexedImage *tb = Picture("01/tb.png");
    IndexedImage *tm = Picture("01/tm.png");
    IndexedImage *tf = Picture("01/tf.png");
    for (IndexedImage *t : {tb, tm, tf})
        if (t->width != 256 || t->height != 256) StartUpFailure("The intro textures must be 256 x 256!");
    assets->frame = img_Create(SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!assets->frame) StartUpFailure("Out of memory!");
    if (!r3d_Load(&intro, "01/lepo1.3ds", tb->pixels, tf->pixels, tm->pixels, assets->frame->pixels)) {
        char message[300];
        snprintf(message, sizeof message, "The 3D scene 01/lepo1.3ds cannot be used: %s!", r3d_Failure(&intro));
        StartUpFailure(message);
    }
    assets->introPalette = LoadPalette("01/lepo1.pal");
    assets->title = Picture("01/brumtol.png");
    assets->titlePalette = LoadPalette("01/brumtol.pal");
    assets->endPicture = Picture("17/titbkg.png");
    assets->endPalette = LoadPalette("17/my.pal");

    memset(s, 0, sizeof *s);
    sceneSpeed = 1.0;
    tim_Start();
    BuildScenes(s);
    s->endPicture = assets->endPicture;
    s->endPalette = assets->endPalette;
    s->frame = assets->frame;
}

// Shows the frame with the palette already on the display; 0 if Escape was pressed.
static int ShowFrame(IndexedImage *frame, const Palette *palette) {
    gfx_Show(frame, palette, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    return key_Read() != KEY_ESCAPE;
}

// Title, black, 3D intro and the scenes; returns when the run ends.
static void Play(DemoAssets *a) {
    phase = DEMO_TITLE;
    if (!pic_Show(1, a->title, a->frame, a->titlePalette)) return;
    memset(a->frame->pixels, 0, SCREEN_WIDTH * SCREEN_HEIGHT);
    gfx_Show(a->frame, a->introPalette, 1, -63, SCREEN_WIDTH, SCREEN_HEIGHT);
    gfx_Show(a->frame, a->introPalette, 1, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    mus_Play();

    phase = DEMO_BLANK;
    sceneStart = tim_Seconds();
    while (tim_SceneTime() < DEMO_BLANK_SECONDS) {
        memset(a->frame->pixels, 0, SCREEN_WIDTH * SCREEN_HEIGHT);
        if (!ShowFrame(a->frame, a->introPalette)) return;
    }
    phase = DEMO_INTRO;
    sceneStart = tim_Seconds();
    while (tim_SceneTime() < DEMO_INTRO_SECONDS) {
        memset(a->frame->pixels, 0, SCREEN_WIDTH * SCREEN_HEIGHT);
        r3d_Render(&intro, (float)(tim_SceneTime() * DEMO_INTRO_FRAMES_PER_SECOND));
        if (!ShowFrame(a->frame, a->introPalette)) return;
    }
    phase = DEMO_SCENES;
    sta_Begin();
    seq_Begin(&seq, '1');
    if (seq_Run(&seq) == SEQ_END_OF_MUSIC) phase = DEMO_END;
}

std::string demo_DataFolder(void) {
    std::string folder = sys_DataFolder(ARCHIVE_FILE, DATA_NAME);
    return folder.empty() ? "." : folder;
}

void demo_FindFiles(void) {
    std::string folder = demo_DataFolder();
    // Should the change fail, the current folder stays and loading says what is missing.
    if (folder != "." && chdir(folder.c_str()) != 0) return;
}

int demo_Run(void) {
    int fullScreen = AskFullScreen();
    DemoAssets assets;
    demo_Load(&assets, &seq);
    gfx_SetWindowTitle(WINDOW_TITLE);
    gfx_SetCloseHook(win_CloseHook);
    gfx_Init(fullScreen, SCREEN_WIDTH, SCREEN_HEIGHT);
    Play(&assets);
    phase = DEMO_DONE;
    sta_Report();
    mus_Close();
    gfx_Exit();
    return 0;
}
