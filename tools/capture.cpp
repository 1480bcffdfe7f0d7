// capture: runs the demo exactly as the program does, on a virtual clock and a virtual music
// position, without a window or a sound device, and writes every shown frame at a fixed rate
// as a true-colour image through the palette (and fade) in force.
//
//   capture [options]
//     --dir DIR          folder holding brumtolin.dat, .plg and .mp3 (default: current)
//     --out DIR          write PNG frames DIR/frame000000.png ...
//     --video FILE       write a video through ffmpeg, with the music
//     --compatible       the video doubled to 1280 x 960 in 4:2:0, for browsers and phones
//     --lossless         the video without loss (H.264 RGB at qp 0), for archiving
//     --upload FILE      a video for sharing sites: x4 in a 3840 x 2160 frame, 60 fps, BT.709
//     --fps N            frames per second (default 60)
//     --from S --to S    demo time range in seconds (default: the whole demo)
//     --scene KEY        one scene from its start (jumps to it with its key); with
//                        --seconds S (default 8); --from/--to then count from the scene start
//     --key T:K          press key K at demo time T (K: one character, a code, space, esc)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/state.h"
#include "platform/music.h"
#include "platform/process.h"
#include "program/demo.h"
#include "program/sequencer.h"
#include "program/timeline.h"
#include "program/virtual_run.h"
#include "tools/capture/frame_writer.h"
#include "tools/tool_name.h"
#include "video/screen.h"

namespace {

struct Options {
    std::string dir;  // --dir, or where the demo's own data is
    std::string outDir, video, upload;
    int fps = 60;
    double from = 0, to = -1;
    int sceneKey = 0;
    double sceneSeconds = 8;
    std::vector<std::pair<double, int>> keys;
    VideoQuality quality = VIDEO_VIEWING;
};

struct Capture {
    Options opt;
    double recordStart = -1;  // demo time of the first written frame
    double musicStart = -1;   // music seconds of the first written frame (what the values followed)
    long long written = 0;
    bool stop = false;
    size_t nextKey = 0;
    bool sceneKeySent = false;
    FrameWriter *writer = nullptr;
    double wallStart = -1, nextProgress = 0;  // wall-clock seconds, for the progress line
} cap;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A line on standard error, four times a second: how far, how fast, how long still.
void Progress(bool last = false) {
    double wall = WallSeconds();
    if (cap.wallStart < 0) cap.wallStart = wall;
    if (!last && wall < cap.nextProgress) return;
    cap.nextProgress = wall + 0.25;
    double elapsed = wall - cap.wallStart;
    double fps = elapsed > 0 ? cap.written / elapsed : 0;
    double total = cap.opt.sceneKey ? 0 : cap.opt.to > 0 ? cap.opt.to : tml_DemoSeconds(mus_BytesPerSecond());
    if (total > 0) {
        double done = last ? 1.0 : std::min(1.0, vrt_Seconds() / total);
        int bar = (int)(done * 25);
        double left = done > 0 ? elapsed * (1 - done) / done : 0;
        fprintf(stderr, "\r[%.*s%.*s] %3d%%  %6.1f s  %lld frames  %4.0f fps  %4.0f s left ", bar,
                "#########################", 25 - bar, ".........................", (int)(done * 100),
                vrt_Seconds(), cap.written, fps, left);
    } else {
        fprintf(stderr, "\r%6.1f s  %lld frames  %4.0f fps ", vrt_Seconds(), cap.written, fps);
    }
}

// The demo time window to write, decided as the run goes (a scene's start is found on the way).
bool InRange(double t) {
    if (cap.opt.sceneKey) {
        const DemoPlayer *player = demo_Player();
        if (cap.recordStart < 0) {
            bool onScreen = player->Phase() == DEMO_SCENES && player->Scene() == cap.opt.sceneKey && !player->FadingOut();
            if (!onScreen) return false;
            cap.recordStart = t;
        }
        double rel = t - cap.recordStart;
        double end = cap.opt.to > 0 ? cap.opt.to : cap.opt.sceneSeconds;
        if (rel >= end) cap.stop = true;
        return rel >= cap.opt.from && rel < end;
    }
    if (cap.opt.to > 0 && t >= cap.opt.to) cap.stop = true;
    return t >= cap.opt.from && (cap.opt.to < 0 || t < cap.opt.to);
}

// Writes the frames in range and presses the keys asked for (and Escape once past the range).
class CaptureWatcher : public VirtualWatcher {
public:
    void Frame(double t, const uint8_t *screen, const uint8_t *palette) override {
        if (InRange(t) && !cap.stop) {
            if (cap.recordStart < 0) cap.recordStart = t;
            if (cap.written == 0) cap.musicStart = frameMusic;
            if (!cap.writer->Write(screen, palette)) {
                fprintf(stderr, "\ncapture: %s\n", cap.writer->Error().c_str());
                exit(SYS_END_START_FAILED);
            }
            cap.written++;
        }
        Progress();
    }
    int Key(double t) override {
        if (cap.stop) return KEY_ESCAPE;
        if (cap.opt.sceneKey && !cap.sceneKeySent && demo_Player()->Phase() == DEMO_SCENES) {
            cap.sceneKeySent = true;
            if (demo_Player()->Scene() != cap.opt.sceneKey) return cap.opt.sceneKey;
        }
        double base = cap.opt.sceneKey ? cap.recordStart : 0;
        if (cap.nextKey < cap.opt.keys.size() && base >= 0 && t - base >= cap.opt.keys[cap.nextKey].first)
            return cap.opt.keys[cap.nextKey++].second;
        return 0;
    }
};

int ParseKey(const std::string &text) {
    if (text == "space") return ' ';
    if (text == "esc") return KEY_ESCAPE;
    if (text.size() == 1) return (unsigned char)text[0];
    char *end;
    long v = strtol(text.c_str(), &end, 10);
    if (*end || v < 1 || v > 255) return -1;
    return (int)v;
}

const char *toolName = "capture";

// The help; %1$s is the tool's name as it was run.
void Usage(FILE *to) {
    fprintf(to,
          "Usage: %1$s [--dir DIR] --out DIR [OPTION]...\n"
          "  or:  %1$s [--dir DIR] --video FILE [--compatible | --lossless] [OPTION]...\n"
          "  or:  %1$s [--dir DIR] --upload FILE [OPTION]...\n"
          "Runs the demo on a virtual clock and writes every shown frame at a fixed rate; the\n"
          "OPTIONs are --fps, --from, --to, --scene, --seconds and --key.\n"
          "  --dir DIR      folder with brumtolin.dat, brumtolin.plg, brumtolin.mp3\n"
          "  --out DIR      PNG frames; --video FILE: a video with the music (needs ffmpeg)\n"
          "  --compatible   with --video: 1280 x 960 in 4:2:0, plays in browsers and phones\n"
          "  --lossless     with --video: without loss (H.264 RGB, qp 0), for archiving\n"
          "  --upload FILE  for video sites: each pixel 4 x 4 in 3840 x 2160, 60 fps, unblurred\n"
          "  --fps N        frames per second (default 60)\n"
          "  --from, --to   demo time range in seconds (default: the whole demo)\n"
          "  --scene KEY    one scene from its start, for --seconds S (default 8)\n"
          "  --key T:K      press key K (a character, a code, space or esc) at time T\n"
          "  --version      the version\n",
          toolName);
}

bool ParseOptions(int argc, char **argv, Options *o) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) {
                fprintf(stderr, "capture: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        const char *v = nullptr;
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            exit(0);
        } else if (a == "--version") {
            exit(tool_PrintVersion(toolName));
        } else if (a == "--lossless") {
            o->quality = VIDEO_LOSSLESS;
        } else if (a == "--compatible") {
            o->quality = VIDEO_COMPATIBLE;
        } else if (a == "--dir" || a == "--out" || a == "--video" || a == "--upload" || a == "--fps" ||
                   a == "--from" || a == "--to" || a == "--scene" || a == "--seconds" || a == "--key") {
            if (!(v = value(a.c_str()))) return false;
            if (a == "--dir") o->dir = v;
            if (a == "--out") o->outDir = v;
            if (a == "--video") o->video = v;
            if (a == "--upload") o->upload = v;
            if (a == "--fps") o->fps = atoi(v);
            if (a == "--from") o->from = atof(v);
            if (a == "--to") o->to = atof(v);
            if (a == "--seconds") o->sceneSeconds = atof(v);
            if (a == "--scene") {
                // A scene's key as the demo takes it, or a lower-case t for T.
                o->sceneKey = seq_SceneKey(ParseKey(v));
                if (!o->sceneKey)
                    return fprintf(stderr, "capture: --scene takes one of 1-9, 0, T, not '%s'\n", v), false;
            }
            if (a == "--key") {
                std::string s = v;
                size_t colon = s.find(':');
                int k = colon == std::string::npos ? -1 : ParseKey(s.substr(colon + 1));
                if (k <= 0) return fprintf(stderr, "capture: --key wants TIME:KEY, not '%s'\n", v), false;
                o->keys.push_back({atof(s.substr(0, colon).c_str()), k});
            }
        } else {
            fprintf(stderr, "capture: unknown option '%s'\n", a.c_str());
            return false;
        }
    }
    if (!o->outDir.empty() + !o->video.empty() + !o->upload.empty() != 1) {
        fprintf(stderr, "capture: give one of --out DIR, --video FILE or --upload FILE\n");
        return false;
    }
    if (!o->upload.empty()) {
        // The upload's format is fixed: what sharing sites take best, 2160p at 60 frames/s.
        if (o->quality != VIDEO_VIEWING)
            return fprintf(stderr, "capture: --upload takes no --compatible or --lossless\n"), false;
        if (o->fps != 60) return fprintf(stderr, "capture: --upload is 60 frames per second\n"), false;
        o->video = o->upload;
        o->quality = VIDEO_UPLOAD;
    }
    if (o->fps < 1 || o->fps > VRT_MAX_FPS) return fprintf(stderr, "capture: --fps must be 1 to %d\n", VRT_MAX_FPS), false;
    std::sort(o->keys.begin(), o->keys.end());
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    toolName = tool_Name(argv[0]);
    if (!ParseOptions(argc, argv, &cap.opt)) {
        Usage(stderr);
        return 2;
    }
    if (cap.opt.dir.empty()) cap.opt.dir = demo_DataFolder();
    std::string video = cap.opt.video, outDir = cap.opt.outDir;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return SYS_END_START_FAILED;
    auto absolute = [&](const std::string &p) { return p.empty() || p[0] == '/' ? p : std::string(cwd) + "/" + p; };
    video = absolute(video);
    outDir = absolute(outDir);
    if (chdir(cap.opt.dir.c_str()) != 0) {
        fprintf(stderr, "capture: cannot enter '%s'\n", cap.opt.dir.c_str());
        return SYS_END_START_FAILED;
    }
    cap.writer = video.empty() ? fw_PngFolder(outDir) : fw_Video(video, cap.opt.fps, cap.opt.quality);
    if (!cap.writer->Ok()) {
        fprintf(stderr, "capture: %s\n", cap.writer->Error().c_str());
        return SYS_END_START_FAILED;
    }
    setenv("BRUMTOLIN_FULLSCREEN", "0", 1);
    setenv("BRUMTOLIN_DIALOGS", "0", 1);
    CaptureWatcher watcher;
    vrt_Begin(cap.opt.fps, VRT_MUSIC_DECODED, &watcher);

    demo_Run();

    Progress(true);
    fprintf(stderr, "\n");
    bool ok;
    if (!video.empty()) {
        // The music as it was heard from the first written frame on.
        double offset = vrt_MusicStart() < 0 ? 1e9 : vrt_MusicStart() - std::max(cap.recordStart, 0.0);
        ok = cap.writer->Finish(vrt_Track(), offset);
    } else {
        ok = cap.writer->Finish(nullptr, 0);
    }
    if (!ok) {
        fprintf(stderr, "capture: %s\n", cap.writer->Error().c_str());
        return SYS_END_START_FAILED;
    }
    // Where the frames lie in the music, as the values that follow it saw it.
    char music[48] = "";
    if (cap.written > 0 && cap.musicStart >= 0) snprintf(music, sizeof music, " (music from %.4f s)", cap.musicStart);
    fprintf(stderr, "capture: %lld frames at %d fps written to %s%s\n", cap.written, cap.opt.fps,
            video.empty() ? outDir.c_str() : video.c_str(), music);
    return 0;
}
