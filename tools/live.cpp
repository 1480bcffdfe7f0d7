// live: watch a scene while editing it. Opens the demo's window, plays the music from a scene
// and shows it by the demo's own rules (automatic switches, scene keys, fades); whenever
// brumtolin.plg or brumtolin.dat changes it rebuilds every scene graph and swaps them in while
// the music and the scene time go on. Script errors are shown, never fatal.
//
//   live [--dir DIR] [--scene KEY] [--at SECONDS] [--fullscreen]
//   live --check [--dir DIR]
//   live --reference [TYPE]
//   live --new DIR
//   live --lsp
//
// Keys: 1-9, 0, T jump to a scene; Left/Right seek 5 s (with shift 1 s); F1 shows or hides the
// workbench's panels; F2 puts them back in their first places; F5 reloads; F6 (or Space with
// the panels shown) pauses; F7 restarts the scene's time; F11 or Alt+Enter full screen; Escape
// quits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "base/state.h"
#include "platform/clock.h"
#include "platform/music.h"
#include "platform/process.h"
#include "platform/regular_file.h"
#include "program/demo.h"
#include "program/key_help.h"
#include "program/sequencer.h"
#include "platform/folder.h"
#include "tools/live/check.h"
#include "tools/live/lsp_stream.h"
#include "tools/live/new_folder.h"
#include "tools/live/reference.h"
#include "tools/live/session.h"
#include "tools/live/workbench.h"
#include "tools/tool_name.h"
#include "video/screen.h"

namespace {

const double TITLE_SECONDS = 0.25;  // how often the window title is brought up to date
const char *const TITLE = "Brumtolin live";

struct Options {
    std::string dir;  // --dir, or where the demo's own data is
    int scene = '1';
    double at = -1;
    bool fullScreen = false, check = false, reference = false, help = false, version = false;
    const char *referenceType = nullptr;
    std::string markdownExamples;  // --reference-markdown EXAMPLES: the manual's page of types
    bool cheatSheet = false;       // --cheat-sheet-markdown: the manual's one-page summary
    bool cheatSheetHtml = false;   // --cheat-sheet-html: the same, to print
    std::string newDir;            // --new DIR: a folder of one's own to work in
    bool lsp = false;              // --lsp: the language server for editors
};

const char *toolName = "live";

// The help (%1$s is the tool's name as it was run): on standard output when asked for, on
// standard error with the reason after a wrong option.
void Usage(FILE *to) {
    fprintf(to,
            "Usage: %1$s [--dir DIR] [--scene KEY] [--at SECONDS] [--fullscreen]\n"
            "  or:  %1$s --check [--dir DIR]\n"
            "  or:  %1$s --reference [TYPE]\n"
            "  or:  %1$s --new DIR\n"
            "  or:  %1$s --lsp\n"
            "Plays the demo in a window from any scene or time and rebuilds the scenes each time\n"
            "brumtolin.plg or brumtolin.dat is saved, with panels over the picture: problems with\n"
            "their script lines, the timeline, the scene's graph, value curves and tweaks.\n"
            "  --dir DIR      folder with brumtolin.dat, brumtolin.plg, brumtolin.mp3 (default:\n"
            "                 where the demo finds its data)\n"
            "  --scene KEY    start at the scene of KEY: 1-9, 0 or T (default 1)\n"
            "  --at SECONDS   start at this many seconds of music instead\n"
            "  --fullscreen   open full screen (F11 or Alt+Enter toggles)\n"
            "  --check        build every scene and ask it for frames, without window or sound\n"
            "  --reference    every plug-in type's parameters (or one type's): kind, default,\n"
            "                 range and meaning\n"
            "  --new DIR      make DIR with a copy of the script, archive and music of --dir\n"
            "                 (or of the demo) to work in, never over files already there\n"
            "  --lsp          the language server for editors, on standard input and output:\n"
            "                 problems as you type, completion, hover, go to definition,\n"
            "                 outline (the archive beside the script gives its file names)\n"
            "  --version      the version\n"
            "\n"
            "Keys:\n",
            toolName);
    for (int i = 0; i < key_LiveKeyCount; i++) fprintf(to, "  %-16s%s\n", key_LiveKeys[i].keys, key_LiveKeys[i].what);
    fprintf(to,
            "\n"
            "Exit status:\n"
            "  0      ended normally\n"
            "  1      a scene failed (--check)\n"
            "  2      it could not start, or a wrong option\n"
            "  128+N  ended by signal N\n");
}

// The manual's page of the types, for hovers' links: beside the program in a build, or where
// the package installs it.
std::string ManualTypesPage(void) {
    std::string folder = sys_ProgramFolder();
    for (const char *page : {"/manual/types.html", "/../share/doc/brumtolin/html/types.html"}) {
        std::string path = folder + page;
        if (!folder.empty() && access(path.c_str(), R_OK) == 0) return "file://" + path;
    }
    return "";
}

// The protocol owns standard output: anything else written there (a library's message) would
// break a message in two, so the rest of the program writes to standard error instead.
int ServeLanguage(void) {
    int protocolFd = dup(STDOUT_FILENO);
    FILE *protocol = protocolFd >= 0 ? fdopen(protocolFd, "wb") : nullptr;
    if (!protocol) return fprintf(stderr, "%s: cannot keep standard output\n", toolName), SYS_END_START_FAILED;
    fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    LangServerOptions options;
    options.manualTypes = ManualTypesPage();
    int code = lsp_Serve(stdin, protocol, stderr, options);
    fclose(protocol);
    return code;
}

int Usage(const char *why) {
    fprintf(stderr, "%s: %s\n", toolName, why);
    Usage(stderr);
    return SYS_END_START_FAILED;
}

bool Parse(int argc, char **argv, Options *o, const char **why) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--check") {
            o->check = true;
        } else if (a == "--reference-markdown" && hasValue) {
            o->markdownExamples = argv[++i];
        } else if (a == "--cheat-sheet-markdown") {
            o->cheatSheet = true;
        } else if (a == "--cheat-sheet-html") {
            o->cheatSheetHtml = true;
        } else if (a == "--new" && hasValue) {
            o->newDir = argv[++i];
        } else if (a == "--lsp") {
            o->lsp = true;
        } else if (a == "--reference") {
            o->reference = true;
            if (hasValue && argv[i + 1][0] != '-') o->referenceType = argv[++i];
        } else if (a == "--fullscreen") {
            o->fullScreen = true;
        } else if (a == "--dir" && hasValue) {
            o->dir = argv[++i];
        } else if (a == "--scene" && hasValue) {
            std::string key = argv[++i];
            // A scene's key as the demo takes it, or a lower-case t for T.
            int scene = key.size() == 1 ? seq_SceneKey((unsigned char)key[0]) : 0;
            if (!scene) {
                *why = "--scene takes one of 1-9, 0, T";
                return false;
            }
            o->scene = scene;
        } else if (a == "--at" && hasValue) {
            char *end = nullptr;
            o->at = strtod(argv[++i], &end);
            if (end == argv[i] || *end || !(o->at >= 0) || o->at > 3600) {
                *why = "--at takes seconds of music, 0 to 3600";
                return false;
            }
        } else if (a == "--help" || a == "-h") {
            o->help = true;
        } else if (a == "--version") {
            o->version = true;
        } else {
            *why = "unknown or incomplete option";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    Options opt;
    const char *why = nullptr;
    toolName = tool_Name(argv[0]);
    if (!Parse(argc, argv, &opt, &why)) return Usage(why);
    if (opt.help) return Usage(stdout), SYS_END_NORMAL;
    if (opt.version) return tool_PrintVersion(toolName);
    if (opt.dir.empty()) opt.dir = demo_DataFolder();
    if (!opt.newDir.empty()) return live_NewFolder(opt.dir, opt.newDir, toolName, stdout, stderr);
    if (opt.cheatSheet) return fputs(live_CheatSheetMarkdown().c_str(), stdout), SYS_END_NORMAL;
    if (opt.cheatSheetHtml) return fputs(live_CheatSheetHtml().c_str(), stdout), SYS_END_NORMAL;
    if (opt.reference) return live_Reference(opt.referenceType, stdout, stderr);
    if (!opt.markdownExamples.empty()) {
        std::string examples;
        char why[200];
        if (!sys_ReadRegular(opt.markdownExamples.c_str(), FILE_MAX_SCRIPT, &examples, why, sizeof why))
            return fprintf(stderr, "%s: %s %s\n", toolName, opt.markdownExamples.c_str(), why), SYS_END_START_FAILED;
        fputs(live_ReferenceMarkdown(examples).c_str(), stdout);
        return SYS_END_NORMAL;
    }
    if (opt.check) return live_Check(opt.dir, stdout);
    if (opt.lsp) return ServeLanguage();
    sys_CatchSignals();

    if (!gfx_Start()) {
        const char *why = gfx_StartFailure();
        fprintf(stderr, "%s\n", *why ? why : "Can't start the display library!");
        return SYS_END_START_FAILED;
    }
    tim_Start();
    LiveSession session(opt.dir);
    Workbench bench(&session);
    gfx_SetOverlay(&bench);  // the window attaches it when it opens
    std::string music = opt.dir + "/brumtolin.mp3";
    mus_Open(music.c_str());  // a missing or unplayable track ends the tool with its message
    gfx_SetWindowTitle(TITLE);
    gfx_Init(opt.fullScreen ? 1 : 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    mus_Play();
    if (opt.at >= 0)
        session.SeekTo((int64_t)(opt.at * mus_BytesPerSecond()));
    else
        session.JumpToScene(opt.scene);
    // The scenes are built beside the window, which answers from the first frame on.
    session.AskReload();

    double nextTitle = 0;
    std::string shownError;
    int shownReloads = 0;
    bool quit = false;
    while (!quit && !gfx_QuitAsked()) {
        // Every waiting key at once: Escape is seen within the frame it was pressed in.
        // With the panels shown, Space plays and pauses as in a player; hidden, it goes to the
        // scenes, where it is the reset key.
        for (int key; !quit && (key = key_ReadAny()) != 0;)
            if (!session.Key(key == ' ' && bench.Shown() ? VKEY_F6 : key)) quit = true;
        if (quit) break;
        // What the panels asked as they were drawn with the last frame, applied between frames.
        bench.Apply();
        std::string report = bench.TakeWriteReport();
        if (!report.empty()) fprintf(stderr, "live: write-back: %s\n", report.c_str());
        std::string written = bench.TakeWrittenScript();
        if (!written.empty()) session.ExpectOwnWrite(written);
        session.Update();
        double now = tim_Seconds();
        if (now >= nextTitle) {
            nextTitle = now + TITLE_SECONDS;
            gfx_SetWindowTitle(session.Hud().c_str());
        }
        for (const std::string &warning : session.TakeWarnings()) fprintf(stderr, "%s\n", warning.c_str());
        for (const std::string &notice : session.TakeNotices()) fprintf(stderr, "%s\n", notice.c_str());
        // Every new error once on standard error, as the program would print it.
        if (session.LastError() != shownError) {
            shownError = session.LastError();
            if (!shownError.empty()) fprintf(stderr, "%s\n", shownError.c_str());
        }
        // The frame is shown with the panels over it; while the picture holds still the panels
        // go on alone, and a screen without them waits.
        if (!session.Frame() && !gfx_Redraw()) gfx_Wait(1.0 / 60);
        // A reload is told once its first frame is on screen: the build's time, and the time
        // from the save to the picture.
        if (session.Reloads() != shownReloads && !session.AwaitingScreen()) {
            shownReloads = session.Reloads();
            if (session.SaveToScreenSeconds() >= 0)
                fprintf(stderr, "live: reloaded (build %.0f ms; on screen %.0f ms after the save)\n",
                        session.LastBuildSeconds() * 1000, session.SaveToScreenSeconds() * 1000);
            else
                fprintf(stderr, "live: reloaded (%.0f ms)\n", session.LastBuildSeconds() * 1000);
        }
    }
    // A build still under way is not waited for: the tool ends now.
    bool abandoned = session.AbandonBuild();
    gfx_Exit();
    gfx_SetOverlay(nullptr);
    mus_Close();
    int code = sys_Signal() ? 128 + sys_Signal() : SYS_END_NORMAL;
    if (abandoned) {
        fflush(nullptr);
        _exit(code);
    }
    return code;
}
