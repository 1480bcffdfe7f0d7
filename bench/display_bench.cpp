// The screen's per-frame conversion (640 x 480 indices to 32-bit pixels through the display
// palette) beside a plain per-pixel loop and memcpy of the frame: the 8-bit frame (what any
// display must at least read) and the 32-bit picture (what it must at least write). The time
// of one iteration is the time of one frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "video/frame_convert.h"

namespace {

const int W = 640, H = 480, N = W * H;

struct Frame {
    std::vector<uint8_t> indices = std::vector<uint8_t>(N);
    std::vector<uint32_t> out = std::vector<uint32_t>(N);
    uint32_t table[256];
    Frame() {
        std::mt19937 random(5);
        for (uint8_t &i : indices) i = (uint8_t)random();
        uint8_t rgb[768];
        for (uint8_t &c : rgb) c = (uint8_t)(random() & 63);
        cvt_Table(rgb, table);
    }
};

void BM_Convert(benchmark::State &state) {
    Frame f;
    for (auto _ : state) {
        cvt_Frame(f.indices.data(), W, H, f.table, f.out.data(), W * 4);
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Convert);

// The same lookup written plainly, one index at a time.
void BM_PlainLoop(benchmark::State &state) {
    Frame f;
    for (auto _ : state) {
        const uint8_t *in = f.indices.data();
        uint32_t *out = f.out.data();
        for (int i = 0; i < N; i++) out[i] = f.table[in[i]];
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLoop);

void BM_MemcpyIndices(benchmark::State &state) {
    Frame f;
    std::vector<uint8_t> copy(N);
    for (auto _ : state) {
        memcpy(copy.data(), f.indices.data(), N);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyIndices);

void BM_MemcpyPixels(benchmark::State &state) {
    Frame f;
    std::vector<uint32_t> copy(N);
    for (auto _ : state) {
        memcpy(copy.data(), f.out.data(), (size_t)N * 4);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyPixels);

}  // namespace

BENCHMARK_MAIN();
