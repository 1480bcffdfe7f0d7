// The live tool's reload: from the save of the script to the first frame of the new scenes on
// the display, for the default content, beside the reload it replaced (every scene built on the
// window's own thread, the window waiting meanwhile). Run from anywhere: it reads the content
// built beside the program.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/state.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/music.h"
#include "platform/regular_file.h"
#include "tools/live/session.h"
#include "tools/live/workbench.h"
#include "video/screen.h"

namespace {

// Counts the frames shown.
class CountingSink : public GfxSink {
public:
    void WritePalette(const uint8_t *) override {}
    void Copy(const IndexedImage *, int, int, int, int) override { frames++; }
    long frames = 0;
};

// Music standing still at the start of the scene being edited.
class StillPlayer : public AudioPlayer {
public:
    AudioResult Open(const char *) override { return AUDIO_OK; }
    void Play() override {}
    int64_t Position() override { return position; }
    void Close() override {}
    int64_t Seek(int64_t bytes) override { return position = bytes; }
    int64_t BytesPerSecond() override { return 176400; }
    int64_t position = 0;
};

std::string ReadAll(const std::string &path) {
    std::string text;
    char why[200];
    sys_ReadRegular(path.c_str(), FILE_MAX_ARCHIVE, &text, why, sizeof why);
    return text;
}

// A folder with the default content, saved to by the benchmark as an editor would.
struct Folder {
    std::string path, script;
    Folder() {
        char name[] = "/tmp/brumlive.XXXXXX";
        path = mkdtemp(name);
        for (const char *file : {"brumtolin.dat", "brumtolin.plg"}) {
            std::string text = ReadAll(std::string(BRUM_BINARY_DIR) + "/" + file);
            FILE *f = fopen((path + "/" + file).c_str(), "wb");
            fwrite(text.data(), 1, text.size(), f);
            fclose(f);
        }
        script = ReadAll(path + "/brumtolin.plg");
    }
    ~Folder() {
        remove((path + "/brumtolin.dat").c_str());
        remove((path + "/brumtolin.plg").c_str());
        rmdir(path.c_str());
    }
    // An edit of the scene on key 4 (one more statement whose number changes every time),
    // written aside and renamed over.
    void Save(int n) {
        std::string text = script;
        size_t end = text.find("\n}", text.find("scene07.plg {"));
        text.insert(end + 1, "spare = constant(k=" + std::to_string(n) + ");\n");
        std::string aside = path + "/brumtolin.new";
        FILE *f = fopen(aside.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        rename(aside.c_str(), (path + "/brumtolin.plg").c_str());
    }
};

CountingSink sink;
StillPlayer player;

void Setup() {
    gfx_SetSink(&sink);
    gfx_Start();
    mus_SetPlayer(&player);
    mus_Open("brumtolin.mp3");
    tim_Start();
}

// The tool's loop after a save: the builder thread builds and tries the edited scene (the others
// read the same and are kept) while frames go on; the time runs until the first frame of the
// new scenes has been shown. With range 1, F5 before each save: every scene is built anew.
void BM_SaveToPicture_Builder(benchmark::State &state) {
    Setup();
    Folder folder;
    LiveSession session(folder.path);
    session.AskReload();
    while (session.Update() == 0) session.Frame();
    session.JumpToScene('4');
    int n = 0;
    for (auto _ : state) {
        folder.Save(++n);
        if (state.range(0)) session.AskReload();
        int reloads = session.Reloads();
        while (session.Reloads() == reloads) {
            if (session.Update() < 0) state.SkipWithError(session.LastError().c_str());
            if (session.Reloads() == reloads) session.Frame();
        }
        session.Frame();
    }
}
BENCHMARK(BM_SaveToPicture_Builder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same save with every scene built at once on the window's thread, no first frames tried.
void BM_SaveToPicture_OnTheWindowsThread(benchmark::State &state) {
    Setup();
    Folder folder;
    LiveSession session(folder.path);
    session.Reload();
    session.JumpToScene('4');
    int n = 0;
    for (auto _ : state) {
        folder.Save(++n);
        if (session.ReloadIfChanged() < 0) state.SkipWithError(session.LastError().c_str());
        session.Frame();
    }
}
BENCHMARK(BM_SaveToPicture_OnTheWindowsThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of the scene on key 4 in a 1280 x 960 window, unpaced, drawn by the renderer the
// display picks (SDL's software renderer on a virtual X server, as it says on standard error): with range 1 the workbench's panels are drawn over it, with 0 they are hidden (the
// frame alone, the peer the panels' cost is read against). Needs a display (Xvfb will do).
void BM_WindowFrame_Panels(benchmark::State &state) {
    setenv("BRUMTOLIN_STATS", "1", 1);
    setenv("BRUMTOLIN_VSYNC", "0", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    gfx_SetSink(nullptr);
    if (!gfx_Start()) return state.SkipWithError("no display");
    mus_SetPlayer(&player);
    mus_Open("brumtolin.mp3");
    tim_Start();
    Folder folder;
    LiveSession session(folder.path);
    Workbench bench(&session);
    gfx_SetOverlay(&bench);
    gfx_Init(0, SCREEN_WIDTH, SCREEN_HEIGHT);
    SDL_Window *window = SDL_GetKeyboardFocus();
    for (Uint32 id = 1; !window && id < 16; id++) window = SDL_GetWindowFromID(id);
    if (window) SDL_SetWindowSize(window, 1280, 960);
    session.Reload();
    session.JumpToScene('4');
    bench.SetShown(state.range(0) != 0);
    for (int i = 0; i < 30; i++) session.Frame();  // the window settles at its size
    for (auto _ : state) {
        bench.Apply();
        session.Frame();
    }
    gfx_Exit();
    gfx_SetOverlay(nullptr);
    gfx_SetSink(&sink);
}
BENCHMARK(BM_WindowFrame_Panels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
