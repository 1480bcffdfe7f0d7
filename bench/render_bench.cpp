// The 3D intro's hot paths: a whole 640 x 480 frame of a scene of a few thousand textured
// faces (frames per second), and the perspective filler's fill rate beside its ceiling, a plain
// affine texel-copy loop with the same texel-0 test and shade over the same pixel count.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/archive.h"
#include "intro3d/filler.h"
#include "intro3d/render.h"
#include "support/room_scene.h"
#include "support/tds_writer.h"

using namespace tw;

namespace {

// Writes an archive holding one entry: a 24-byte head, then the entry's bytes. The name goes in at
// offset 8 and takes at most 16 bytes; strncpy fills the rest with zeros, so the 11 characters of
// "01/room.3ds" are followed by five zeros.
bool WriteArchive(const std::string &path, const char *name, const Bytes &entry) {
    uint8_t head[24] = {1, 0, 0, 0, 24, 0, 0, 0};
    strncpy((char *)head + 8, name, 16);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(head, 1, sizeof head, f) == sizeof head &&
              fwrite(entry.data(), 1, entry.size(), f) == entry.size();
    // fclose stands first in the test so that the file is closed even after a short write, and a
    // failure while flushing also counts as an error.
    return fclose(f) == 0 && ok;
}

struct Setup {
    R3dRenderer renderer = {};
    std::vector<uint8_t> tex[3];
    // The 64 bytes past the picture are spare room; clearing and counting cover only the first 640
    // * 480.
    std::vector<uint8_t> frame = std::vector<uint8_t>(640 * 480 + 64, 0);
    int faces = 0;
    bool loaded = false;
    // The textures are filled before the archive is tried, so they are usable even when loaded
    // stays false.
    Setup() {
        for (int i = 0; i < 3; i++) tex[i] = RoomTexture(i);
        // The process id keeps two runs at the same time from overwriting each other's file.
        std::string path = "/tmp/render_bench." + std::to_string(getpid()) + ".dat";
        const int grid = 16;
        // Worked out from the grid, not read back from the renderer: 6 * 16 * 16 * 2 = 3072.
        faces = 6 * grid * grid * 2;
        if (WriteArchive(path, "01/room.3ds", RoomScene(grid)) && dat_Init(path.c_str()))
            loaded =
                r3d_Load(&renderer, "01/room.3ds", tex[0].data(), tex[1].data(), tex[2].data(), frame.data()) == 1;
        unlink(path.c_str());
        if (loaded) {
            // One trial frame over the zeroed buffer; the count printed below reveals a scene that
            // draws little or nothing.
            r3d_Render(&renderer, 10);
            int written = 0;
            for (int i = 0; i < 640 * 480; i++) written += frame[i] != 0;
            fprintf(stderr, "room: %d faces, %d of %d pixels non-zero after shading\n", faces, written, 640 * 480);
        }
    }
};

// Built on the first call, which the benchmarks make ahead of their timed loops, so loading is not
// measured. They all draw into the same frame buffer.
Setup &Shared() {
    static Setup s;
    return s;
}

void BM_RenderFrame(benchmark::State &state) {
    Setup &s = Shared();
    if (!s.loaded) {
        state.SkipWithError("scene not loaded");
        return;
    }
    // Moving the time on at each iteration keeps the loop from measuring one single view.
    float time = 0;
    for (auto _ : state) {
        // The clear is inside the timed loop and so is part of the frame's cost.
        memset(s.frame.data(), 0, 640 * 480);
        r3d_Render(&s.renderer, time);
        time += 0.37f;
        benchmark::ClobberMemory();
    }
    state.counters["faces"] = s.faces;
    state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrame);

// Two perspective triangles covering the whole target (a receding floor), shade 40.
struct FillSetup {
    Mat4 screen{};
    ClipPlane planes[4];
    ClipVertex v[4];
    PolyNode nodes[3];
    Filler filler = {};
    FillSetup() {
        screen.m[0][0] = screen.m[1][1] = FIL_FOCAL;
        screen.m[2][2] = screen.m[3][3] = 1;
        fil_CameraPlanes(planes);
        // Each row is screen x, screen y, depth, u, v. The corners lie outside the 640 x 480
        // target, and the depth falls from 120 at the top to 40 at the bottom.
        const double p[4][5] = {
            {-200, -300, 120, 0, 0}, {840, -300, 120, 4, 0}, {900, 900, 40, 4, 3}, {-260, 900, 40, 0, 3}};
        for (int i = 0; i < 4; i++) {
            v[i] = ClipVertex{};
            v[i].z = (float)p[i][2];
            // Undoes the projection, so that the corner lands on the chosen screen point at its
            // depth. Screen x runs against camera x: corner 0 gives (320 + 200) * 120 = 62400,
            // divided by FIL_FOCAL.
            v[i].x = (float)((320 - p[i][0]) * p[i][2] / FIL_FOCAL);
            v[i].y = (float)((p[i][1] - 240) * p[i][2] / FIL_FOCAL);
            v[i].u = (float)p[i][3];
            v[i].v = (float)p[i][4];
        }
    }
    // Links the three chosen corners in order, with null ending the list. The nodes are reused by
    // the next call.
    void Fill(int a, int b, int c, const uint8_t *tex) {
        int idx[3] = {a, b, c};
        for (int i = 0; i < 3; i++) {
            nodes[i].vertex = &v[idx[i]];
            nodes[i].next = i < 2 ? &nodes[i + 1] : nullptr;
        }
        r3d_FillPolygon(&filler, nodes, tex, 40);
    }
};

// The target without a border one pixel wide: 304964 pixels, the same area the affine loop walks
// with rows 1 to 478 and columns 1 to 638.
const int64_t kFillPixels = 638 * 478;

void BM_FillPerspective(benchmark::State &state) {
    Setup &s = Shared();
    FillSetup f;
    fil_SetTarget(&f.filler, s.frame.data());
    fil_SetView(&f.filler, &f.screen, f.planes);
    // Clipping keeps the vertices it makes in the pool, so the list is rebuilt each time.
    for (auto _ : state) {
        f.Fill(0, 1, 2, s.tex[0].data());
        f.Fill(0, 2, 3, s.tex[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFillPixels);
}
BENCHMARK(BM_FillPerspective);

// The ceiling: the same pixel count, one affine step per pixel, texel-0 test and shade.
void BM_FillAffineCeiling(benchmark::State &state) {
    Setup &s = Shared();
    const uint8_t *tex = s.tex[0].data();
    const int shade = 40;
    for (auto _ : state) {
        uint32_t vRow = 0;
        for (int y = 1; y < 479; y++) {
            uint8_t *pixel = s.frame.data() + y * 640 + 1;
            // u and v are 16.16 fixed point. Each row starts at another u, and v moves down half a
            // texel (0x8000) per row.
            uint32_t u = (uint32_t)y * 977, v = vRow;
            const uint32_t du = 0x9A3F, dv = 0x1234;
            for (int x = 0; x < 638; x++) {
                // The whole part of v becomes the high byte of the index and that of u the low
                // byte, so both wrap at 256. For v = 0x20000 and u = 0x30000 the index is 0x203,
                // row 2, column 3.
                int texel = tex[((v >> 8) & 0xFF00) | ((u >> 16) & 0xFF)];
                if (texel) {
                    // Shading subtracts and stops at 0: texel 200 is stored as 160, texel 30 as 0.
                    int p = texel - shade;
                    pixel[x] = (uint8_t)(p < 0 ? 0 : p);
                }
                u += du;
                v += dv;
            }
            vRow += 0x8000;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFillPixels);
}
BENCHMARK(BM_FillAffineCeiling);

}  // namespace

BENCHMARK_MAIN();
