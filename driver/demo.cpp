// The demo's running order. Everything is loaded and every scene graph built before the
// display opens; then the title, one second of black, ten seconds of 3D, and the scenes.
#include "driver/demo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "driver/archive.h"
#include "driver/music.h"
#include "driver/picture.h"
#include "driver/screen.h"
#include "driver/sequencer.h"
#include "driver/state.h"
#include "graph/entry.h"
#include "graph/params.h"
#include "graph/plugin.h"
#include "intro3d/render.h"
#include "platform/dialog.h"
#include "platform/process.h"
#include "png/png.h"

static const char *const ARCHIVE_FILE = "brumtolin.dat";
static const char *const MUSIC_FILE = "brumtolin.mp3";
static const char *const WINDOW_TITLE = "Brumtolin / Gralk";
// The last constant converts seconds to animation time and does not limit the drawing rate: ten
// seconds run the 3D scene from 0 to just under 100.
static const double BLANK_SECONDS = 1.0, INTRO_SECONDS = 10.0, INTRO_FRAMES_PER_SECOND = 10.0;

static Sequencer seq;

void win_CloseHook(void) {
    mus_Close();
    sys_Kill(0);
}

// A non-empty environment setting decides without a dialog: "0" means windowed and any other text,
// even "no", means full screen. Unset or empty, the user is asked.
static int AskFullScreen(void) {
    const char *setting = getenv("BRUMTOLIN_FULLSCREEN");
    if (setting && *setting) return strcmp(setting, "0") != 0;
    return sys_AskYesNo("Fullscreen?\n", "Fullscreen");
}

// Does not return, so callers can use what they loaded without a further check. A long name is cut
// to fit the message buffer.
[[noreturn]] static void MissingAsset(const char *what) {
    char message[300];
    snprintf(message, sizeof message, "Can't load %s!", what);
    mus_Close();
    sys_MessageBox(message, "Error");
    sys_Exit(0);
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

// Fills the sequencer's tables, which are indexed by the scene's key character; two rows with the
// same key would leave only the later one.
static void BuildScenes(void) {
    for (const SceneRow &row : seq_SceneTable) {
        dat_SetDir(row.directory);
        PlugInEntry *list = lst_Load(row.section, nullptr);
        if (!list) lst_Fatal(nullptr, "section '%s' is missing from the script or empty", row.section);
        seq.lists[row.key] = list;
        seq.speeds[row.key] = row.speed;
        // The head of the list is its own root, and the entries after it are given the same root.
        list->root = list;
        lst_SetRoot(list->next, list);
        seq.outputs[row.key] = plg_Get(list, "output");
        // The result is dropped: the first request is made here, so that its work falls before the
        // display opens and not during the show.
        seq.outputs[row.key]->GetStream(0, 0);
    }
}

// Clears the frame, shows it, and returns 0 if Escape was pressed.
static int ShowFrame(IndexedImage *frame, const Palette *palette) {
    gfx_Show(frame, palette, 0, 0, 640, 480);
    return key_Read() != 27;
}

int demo_Run(void) {
    int fullScreen = AskFullScreen();
    // The music is not open yet, so this failure can simply return; the later ones close it first.
    if (!dat_Init(ARCHIVE_FILE)) {
        sys_MessageBox("Can't load brumtolin.dat!", "Error");
        return 0;
    }
    mus_Open(MUSIC_FILE);
    if (!gfx_Start()) MissingAsset("the display library");

    IndexedImage *tb = Picture("01/tb.png");
    IndexedImage *tm = Picture("01/tm.png");
    IndexedImage *tf = Picture("01/tf.png");
    // r3d_Load receives bare pixel pointers without sizes, so the dimensions have to be checked
    // here.
    for (IndexedImage *t : {tb, tm, tf})
        if (t->width != 256 || t->height != 256) MissingAsset("256 x 256 intro textures");
    IndexedImage *frame = img_Create(640, 480);
    if (!frame) MissingAsset("the frame image");
    // The renderer keeps drawing into frame's pixels, so frame must outlive the intro. Note the
    // argument order: tb, tf, tm.
    if (!r3d_Load(0, "01/lepo1.3ds", tb->pixels, tf->pixels, tm->pixels, frame->pixels)) {
        mus_Close();
        sys_MessageBox("The 3D scene 01/lepo1.3ds cannot be used!", "Error");
        sys_Exit(0);
    }
    Palette *introPalette = LoadPalette("01/lepo1.pal");
    IndexedImage *title = Picture("01/brumtol.png");
    Palette *titlePalette = LoadPalette("01/brumtol.pal");
    IndexedImage *endPicture = Picture("17/titbkg.png");
    Palette *endPalette = LoadPalette("17/my.pal");

    // Has to come before BuildScenes and the assignments after it, since it would wipe what they
    // store.
    memset(&seq, 0, sizeof seq);
    sceneSpeed = 1.0;
    tim_Start();
    BuildScenes();
    seq.endPicture = endPicture;
    seq.endPalette = endPalette;
    seq.frame = frame;

    gfx_SetWindowTitle(WINDOW_TITLE);
    gfx_SetCloseHook(win_CloseHook);
    gfx_Init(fullScreen, 640, 480);

    // If pic_Show returns 0, the whole show is skipped and only the closing calls at the end run.
    if (pic_Show(1, title, frame, titlePalette)) {
        memset(frame->pixels, 0, 640 * 480);
        gfx_Show(frame, introPalette, 1, -63, 640, 480);
        gfx_Show(frame, introPalette, 1, 0, 640, 480);
        mus_Play();
        bool escaped = false;
        // Taken right after the music starts, so the black second is counted from there.
        sceneStart = tim_Seconds();
        while (!escaped && tim_SceneTime() < BLANK_SECONDS) {
            memset(frame->pixels, 0, 640 * 480);
            escaped = !ShowFrame(frame, introPalette);
        }
        // Restarts the scene clock; otherwise the 3D part would begin about 10 animation frames in
        // and end a second early.
        if (!escaped) sceneStart = tim_Seconds();
        while (!escaped && tim_SceneTime() < INTRO_SECONDS) {
            memset(frame->pixels, 0, 640 * 480);
            // At 2.5 seconds this draws animation time 25; a slow machine skips positions instead
            // of slowing the motion.
            r3d_Render(0, (float)(tim_SceneTime() * INTRO_FRAMES_PER_SECOND));
            escaped = !ShowFrame(frame, introPalette);
        }
        // Escape in either loop above also skips the scenes; otherwise they begin with key '1'.
        if (!escaped) {
            seq_Begin(&seq, '1');
            seq_Run(&seq);
        }
    }
    mus_Close();
    gfx_Exit();
    return 0;
}
