// Image stream hot paths at 320 x 240 and 640 x 480, in megapixels per second, beside a plain
// saturating-add loop over the same bytes (the ceiling a single-pass operation can reach) and
// plain per-pixel loops.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/image.h"
#include "streams/animation.h"
#include "streams/mirror_ops.h"
#include "streams/mixer_ops.h"
#include "streams/rotozoom_ops.h"
#include "streams/shift_ops.h"
#include "support/stream_reference.h"

namespace {

const int SIZES[][2] = {{320, 240}, {640, 480}};

struct Frame {
    int w, h;
    std::vector<uint8_t> in, tex, bump;
    Frame(int w, int h, bool flatBump) : w(w), h(h), in(w * h + 64), tex(w * h + 64), bump(w * h + 64) {
        std::mt19937 random(1);
        for (int i = 0; i < w * h; i++) in[i] = (uint8_t)random(), tex[i] = (uint8_t)random();
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                bump[x + y * w] = flatBump ? 64 : (uint8_t)(64 + 40 * std::sin(x * 0.05) * std::cos(y * 0.07));
    }
};

void Rate(benchmark::State &state, double pixels) {
    state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The ceiling: I = min(I + T, 255), written so the compiler vectorises it.
void BM_PlainSaturatingAdd(benchmark::State &state) {
    Frame f(SIZES[state.range(0)][0], SIZES[state.range(0)][1], true);
    const size_t n = (size_t)f.w * f.h;
    for (auto _ : state) {
        uint8_t *in = f.in.data();
        const uint8_t *tex = f.tex.data();
        for (size_t i = 0; i < n; i++) {
            unsigned s = in[i] + tex[i];
            in[i] = (uint8_t)(s > 255 ? 255 : s);
        }
        benchmark::DoNotOptimize(f.in.data());
        benchmark::ClobberMemory();
    }
    Rate(state, (double)n);
}
BENCHMARK(BM_PlainSaturatingAdd)->DenseRange(0, 1);

void BM_Mixer(benchmark::State &state) {
    int op = (int)state.range(1), k = (int)state.range(2);
    Frame f(SIZES[state.range(0)][0], SIZES[state.range(0)][1], state.range(3) != 0);
    for (auto _ : state) {
        mix_Apply(op, {f.in.data(), f.w}, {f.tex.data(), f.w}, {f.bump.data(), f.w}, f.w, f.h, k);
        benchmark::DoNotOptimize(f.in.data());
        benchmark::ClobberMemory();
    }
    Rate(state, (double)f.w * f.h);
}
// Arguments: size, operation, strength, flat bump map.
BENCHMARK(BM_Mixer)
    ->ArgNames({"size", "op", "k", "flat"})
    ->ArgsProduct({{0, 1}, {2}, {0}, {1}})
    ->ArgsProduct({{0, 1}, {3, 4, 8, 9, 17}, {100}, {1}})
    ->ArgsProduct({{0, 1}, {5, 6, 7, 12}, {0}, {1}})
    ->ArgsProduct({{0, 1}, {10, 11, 21}, {1}, {1}})
    ->ArgsProduct({{0, 1}, {13}, {2}, {0, 1}})
    ->ArgsProduct({{0, 1}, {14}, {1, 2, 3, 8}, {1}});

// Bump mapping on each instruction set (0 plain loops, 1 SSE2, 2 AVX2, 3 AVX-512; a level the
// processor lacks is skipped), over the varying map and the flat one.
void BM_BumpLevel(benchmark::State &state) {
    int level = (int)state.range(1);
    if (mix_LimitForms(level) != level) {
        state.SkipWithError("not on this processor");
        mix_LimitForms(MIX_LEVEL_BEST);
        return;
    }
    Frame f(SIZES[state.range(0)][0], SIZES[state.range(0)][1], state.range(2) != 0);
    for (auto _ : state) {
        mix_Apply(MIX_BUMP, {f.in.data(), f.w}, {f.tex.data(), f.w}, {f.bump.data(), f.w}, f.w, f.h, 2);
        benchmark::DoNotOptimize(f.in.data());
        benchmark::ClobberMemory();
    }
    Rate(state, (double)f.w * f.h);
    mix_LimitForms(MIX_LEVEL_BEST);
}
BENCHMARK(BM_BumpLevel)->ArgNames({"size", "level", "flat"})->ArgsProduct({{1}, {0, 1, 2, 3}, {0, 1}});

// The peer of the smoothing operations: their defining in-place loops, pixel by pixel, on the
// same frames (operation 11 or 21, one pass).
void BM_SmoothPlainLoop(benchmark::State &state) {
    int op = (int)state.range(1);
    Frame f(SIZES[state.range(0)][0], SIZES[state.range(0)][1], true);
    const int w = f.w, h = f.h;
    for (auto _ : state) {
        uint8_t *I = f.in.data();
        auto P = [&](int c, int y) -> uint8_t & { return I[c + y * w]; };
        if (op == MIX_SMOOTH_H) {
            for (int y = 0; y < h; y++)
                for (int x = 2; x <= w - 3; x++)
                    for (int c = x; c <= x + 2; c++)
                        P(c, y) = (uint8_t)((P(c - 2, y) + P(c - 1, y) + P(c + 1, y) + P(c + 2, y)) >> 2);
        } else {
            for (int y = 1; y <= h - 2; y++)
                for (int x = 1; x <= w - 2; x++)
                    for (int c = x; c <= x + 2; c++)
                        P(c, y) = (uint8_t)((P(c - 1, y) + P(c + 1, y) + P(c, y - 1) + P(c, y + 1)) >> 2);
        }
        benchmark::DoNotOptimize(f.in.data());
        benchmark::ClobberMemory();
    }
    Rate(state, (double)w * h);
}
BENCHMARK(BM_SmoothPlainLoop)->ArgNames({"size", "op"})->ArgsProduct({{0, 1}, {MIX_SMOOTH_H, MIX_SMOOTH_4}});

void BM_Mirror(benchmark::State &state) {
    int w = SIZES[state.range(0)][0], h = SIZES[state.range(0)][1], level = (int)state.range(1);
    Frame f(w, h, true);
    for (auto _ : state) {
        mir_Apply(level, f.in.data(), (size_t)w * h, f.tex.data(), (size_t)w * h, w, h);
        benchmark::DoNotOptimize(f.in.data());
        benchmark::ClobberMemory();
    }
    Rate(state, (double)w * h);
}
BENCHMARK(BM_Mirror)->ArgNames({"size", "level"})->ArgsProduct({{0, 1}, {0, 1, 2, 3}});

void BM_Shift(benchmark::State &state) {
    int w = SIZES[state.range(0)][0], h = SIZES[state.range(0)][1], type = (int)state.range(1);
    Frame f(w, h, true);
    for (auto _ : state) {
        shf_Apply(type, f.in.data(), (size_t)w * h, f.tex.data(), (size_t)w * h, w, h, 37, -5, 11, -90);
        benchmark::DoNotOptimize(f.in.data());
        benchmark::ClobberMemory();
    }
    Rate(state, (double)w * h);
}
BENCHMARK(BM_Shift)->ArgNames({"size", "type"})->ArgsProduct({{0, 1}, {0, 1}});

// Four layers of sprites whose side is half the image height, turning: the rate counts the
// sprite pixels drawn (side squared per layer), the work the drawer does.
void BM_BlenderDraw(benchmark::State &state) {
    int w = SIZES[state.range(0)][0], h = SIZES[state.range(0)][1];
    const int frames = 2, layers = 5, side = h / 2;
    std::mt19937 random(3);
    std::vector<uint8_t> pixels((size_t)side * side);
    for (auto &p : pixels) p = random() % 4 ? (uint8_t)random() : 0;
    std::vector<uint8_t *> rows(side);
    for (int y = 0; y < side; y++) rows[y] = pixels.data() + (size_t)y * side;
    RowImage sprite = {side, side, pixels.data(), rows.data()};
    uint8_t hidden[frames] = {0, 0};
    std::vector<AnimLayer> layerData(layers);
    std::vector<AnimLayer *> table(layers);
    float xs[layers][frames], ys[layers][frames], as[layers][frames], ds[layers][frames];
    for (int l = 1; l < layers; l++) {
        for (int f = 0; f < frames; f++)
            xs[l][f] = (float)(l * w / 6), ys[l][f] = (float)(h / 4), as[l][f] = 30.0f * l + 50 * f, ds[l][f] = 0;
        layerData[l] = {0, 0, &sprite, hidden, xs[l], ys[l], as[l], ds[l], ds[l], ds[l], ani_SpriteBox(&sprite)};
        table[l] = &layerData[l];
    }
    Animation animation = {frames, layers, table.data()};
    IndexedImage *image = img_Create(w, h);
    float t = 0;
    for (auto _ : state) {
        ani_Draw(&animation, 0, 0, t, image);
        t = t > 1.5f ? 0 : t + 0.1f;
        benchmark::DoNotOptimize(image->pixels);
        benchmark::ClobberMemory();
    }
    Rate(state, (double)(layers - 1) * side * side);
    img_Destroy(image);
}
BENCHMARK(BM_BlenderDraw)->ArgName("size")->DenseRange(0, 1);

// A Loop of type 1 shrinking the full frame into a 576 x 432 window each frame (and growing it
// back), beside the per-pixel loop that works out both source coordinates in float at every pixel.
void BM_Scale(benchmark::State &state) {
    bool plain = state.range(1) != 0, grow = state.range(0) != 0;
    IndexedImage *big = img_Create(640, 480), *small = img_Create(576, 432);
    for (int i = 0; i < 640 * 480; i++) big->pixels[i] = (uint8_t)(i * 7);
    IndexedImage *src = grow ? small : big, *dst = grow ? big : small;
    for (auto _ : state) {
        if (!plain) {
            img_Scale(src, dst);
        } else {
            float xr = (float)src->width / dst->width, yr = (float)src->height / dst->height;
            for (int y = 0; y < dst->height; y++) {
                const uint8_t *row = src->pixels + (size_t)(int)(y * yr) * src->width;
                for (int x = 0; x < dst->width; x++) dst->pixels[y * dst->width + x] = row[(int)(x * xr)];
            }
        }
        benchmark::DoNotOptimize(dst->pixels);
        benchmark::ClobberMemory();
    }
    Rate(state, (double)dst->width * dst->height);
    img_Destroy(big);
    img_Destroy(small);
}
BENCHMARK(BM_Scale)->ArgNames({"grow", "plain"})->ArgsProduct({{0, 1}, {0, 1}});

// The rotozoom of a whole frame, turned by 0.1 turns at zoom 1.3: on the sizes above and on
// 512 x 512, whose power-of-two sides tile by masks; tiled (edge 0) and clamped (edge 1); in
// the form the build runs (form 1) and in its plain per-pixel steps (form 0).
const int ROTO_SIZES[][2] = {{320, 240}, {640, 480}, {512, 512}};
const double ROTO_TURNS = 0.1, ROTO_ZOOM = 1.3, ROTO_SHIFT = 17;

void BM_Rotozoom(benchmark::State &state) {
    int w = ROTO_SIZES[state.range(0)][0], h = ROTO_SIZES[state.range(0)][1];
    Frame f(w, h, true);
    RozView view;
    view.turns = ROTO_TURNS, view.zoom = ROTO_ZOOM, view.centreX = w / 2.0, view.centreY = h / 2.0;
    view.shiftX = ROTO_SHIFT;
    for (auto _ : state) {
        roz_Apply(f.tex.data(), w, h, f.in.data(), w, h, view, (int)state.range(1), (RozForm)state.range(2));
        benchmark::DoNotOptimize(f.in.data());
        benchmark::ClobberMemory();
    }
    Rate(state, (double)w * h);
}
BENCHMARK(BM_Rotozoom)->ArgNames({"size", "edge", "form"})->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}});

// Its peer: the same frames by the plain loop that works out every pixel's position in double.
void BM_RotozoomPlainLoop(benchmark::State &state) {
    int w = ROTO_SIZES[state.range(0)][0], h = ROTO_SIZES[state.range(0)][1];
    Frame f(w, h, true);
    RefRotozoom view;
    view.turns = ROTO_TURNS, view.zoom = ROTO_ZOOM, view.centreX = w / 2.0, view.centreY = h / 2.0;
    view.shiftX = ROTO_SHIFT, view.clamped = state.range(1) != 0;
    for (auto _ : state) {
        ref_Rotozoom(f.tex.data(), w, h, f.in.data(), w, h, view);
        benchmark::DoNotOptimize(f.in.data());
        benchmark::ClobberMemory();
    }
    Rate(state, (double)w * h);
}
BENCHMARK(BM_RotozoomPlainLoop)->ArgNames({"size", "edge"})->ArgsProduct({{0, 1, 2}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
