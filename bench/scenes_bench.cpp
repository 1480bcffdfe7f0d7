// Every scene of the default content rendered without the display: frames per second per
// scene at its render size, beside the start-up time and the peak memory of the whole program.
// Run from anywhere: it reads the content built beside the program.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "graph/plugin.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/music.h"
#include "program/demo.h"
#include "video/screen.h"

namespace {

// The scenes' clock: one frame of 1/60 s per drawn frame, whatever the machine does.
int64_t virtualNanos = 0;
int64_t VirtualCounter() { return virtualNanos; }

class NullSink : public GfxSink {
public:
    void WritePalette(const uint8_t *) override {}
    void Copy(const IndexedImage *, int, int, int, int) override {}
    void Present() override { virtualNanos += 1000000000 / 60; }
};

class SilentPlayer : public AudioPlayer {
public:
    AudioResult Open(const char *) override { return AUDIO_OK; }
    void Play() override {}
    int64_t Position() override { return 0; }
    void Close() override {}
};

NullSink sink;
SilentPlayer player;
DemoPlayer demo;

// The scene's frames as the program makes them: the player's draw, the frame shown.
void BM_Scene(benchmark::State &state, int key) {
    demo.StartScene(key);
    for (auto _ : state) {
        if (demo.Draw() == PLY_FRAME) gfx_Present();
        demo.Shown();
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char **argv) {
    if (chdir(BRUM_BINARY_DIR) != 0) return 1;
    gfx_SetSink(&sink);
    mus_SetPlayer(&player);
    clk_SetSource(VirtualCounter);
    auto start = std::chrono::steady_clock::now();
    demo_Load(&demo);
    double startUp = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gfx_Init(0, 640, 480);
    for (const SceneRow &row : seq_SceneTable) {
        std::string name = std::string("scene '") + (char)row.key + "' " + row.section;
        benchmark::RegisterBenchmark(name.c_str(), BM_Scene, row.key)->MinTime(2.0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("start-up (archive, pictures, 3D scene, eleven graphs): %.3f s\n", startUp);
    printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    benchmark::Shutdown();
    return 0;
}
