// The demo program's start-up and end. Everything is loaded and every scene graph built before
// the display opens; then the player runs the title, one second of black, ten seconds of 3D,
// the scenes and the end picture (program/player.h).
#include "program/demo.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/archive.h"
#include "base/state.h"
#include "graph/entry.h"
#include "graph/factory.h"
#include "graph/failure.h"
#include "graph/params.h"
#include "graph/plugin.h"
#include "graph/words.h"
#include "platform/dialog.h"
#include "platform/folder.h"
#include "platform/music.h"
#include "platform/process.h"
#include "png/png.h"
#include "program/plugin_types.h"
#include "video/screen.h"
#include "video/stats.h"

static const char *const ARCHIVE_FILE = "brumtolin.dat";
static const char *const MUSIC_FILE = "brumtolin.mp3";
static const char *const WINDOW_TITLE = "Brumtolin / Gralk";
static const char *const DATA_NAME = "brumtolin";  // share/brumtolin of an installed program

static DemoPlayer player;

const DemoPlayer *demo_Player(void) { return &player; }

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
    if (!loaded) lst_Fatal(nullptr, DEMO_WORDS_NO_SCENE, row.section);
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

void demo_Load(DemoPlayer *p) {
    if (!dat_Init(ARCHIVE_FILE)) {
        char message[400];
        snprintf(message, sizeof message, "Can't load %s!\n%s %s.", ARCHIVE_FILE, ARCHIVE_FILE, dat_Failure());
        StartUpFailure(message);
    }
    mus_Open(MUSIC_FILE);
    err_SetEndHook(CloseForError);
    if (!gfx_Start()) StartUpFailure(*gfx_StartFailure() ? gfx_StartFailure() : "Can't start the display library!");

    DemoIntro intro;
    std::string failure = intro_Load(&intro, p->Frame());
    if (!failure.empty()) StartUpFailure(failure.c_str());
    p->SetIntro(intro);
    IndexedImage *title = Picture("01/brumtol.png");
    Palette *titlePalette = LoadPalette("01/brumtol.pal");
    IndexedImage *endPicture = Picture("17/titbkg.png");
    Palette *endPalette = LoadPalette("17/my.pal");
    p->SetPictures(title, titlePalette, endPicture, endPalette);

    p->ResetClock();
    for (const SceneRow &row : seq_SceneTable) {
        PlugInEntry *list = nullptr;
        PlugIn *output = demo_BuildScene(row, &list);
        p->SetScene(row.key, list, output, row.speed);
    }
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
    demo_Load(&player);
    gfx_SetWindowTitle(WINDOW_TITLE);
    gfx_Init(fullScreen, SCREEN_WIDTH, SCREEN_HEIGHT);
    player.StartTitle();
    ply_Run(&player);
    sta_Report();
    mus_Close();
    gfx_Exit();
    return sys_Signal() ? 128 + sys_Signal() : SYS_END_NORMAL;
}
