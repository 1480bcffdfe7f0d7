// The PNG reader against its peers, in one run: the decompressor against zlib's inflate and
// libdeflate on the image data of four pictures, and png_LoadImage (from an archive) against
// libpng and stb_image on the pictures themselves. The pictures are written by libpng with
// its default compression and filter choice, like pictures from any paint program.
//
// Goals: inflate at least 1.5x zlib and 0.9x libdeflate on every picture; png_LoadImage at
// least 1.5x libpng and stb_image, and 3x libpng on the 640x480 palette picture (title.png).
// The ratios are of CPU time: the machine is shared, so wall time says more about the
// neighbours.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <png.h>
#include <stb/stb_image.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/archive.h"
#include "base/image.h"
#include "png/inflate.h"
#include "png/inflate_fast.h"
#include "png/png.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Picture {
    const char *name;  // archive entry
    int width, height, colourType;
    Bytes file;        // the PNG file
    Bytes zlib;        // its image data: the IDAT chunks joined
    size_t rawSize;    // decoded image data (filter bytes included)
};

// ---- the pictures ----

uint32_t Hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// A title picture: smooth palette bands (a plasma), a few flat shapes, dithered edges.
int TitleIndex(int x, int y) {
    double v = sin(x * 0.021) + sin(y * 0.017) + sin((x + y) * 0.011) + sin(sqrt((double)(x - 320) * (x - 320) + (y - 240) * (y - 240)) * 0.05);
    int index = (int)((v + 4) * 24) & 0xFF;
    if ((x / 80 + y / 60) % 5 == 0) index = 200 + (y / 60);  // flat panels
    if ((x - 320) * (x - 320) + (y - 240) * (y - 240) < 90 * 90) index = 16 + (Hash(x / 2, y / 2) & 7);  // dithered disc
    return index;
}

// A texture: fine detail everywhere (stone-like), indices in a 64-colour ramp.
int TextureIndex(int x, int y) {
    int v = (int)(Hash(x, y) & 15) + (int)(Hash(x / 4, y / 4) & 31) + (int)(Hash(x / 16, y / 16) & 15);
    return 64 + (v & 63);
}

// A photo-like grey picture: large gradients with sensor noise.
int GreyLevel(int x, int y) {
    double v = 128 + 60 * sin(x * 0.004) * cos(y * 0.003) + 40 * sin((x - y) * 0.01);
    return (int)v + (int)(Hash(x, y) % 5) - 2;
}

void WriteToVector(png_structp png, png_bytep data, png_size_t n) {
    Bytes *out = (Bytes *)png_get_io_ptr(png);
    out->insert(out->end(), data, data + n);
}

// libpng with its defaults: zlib level 6, a filter chosen per row.
Bytes Encode(int width, int height, int colourType, const std::vector<Bytes> &rows) {
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) abort();
    png_set_write_fn(png, &file, WriteToVector, nullptr);
    png_set_IHDR(png, info, width, height, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; i++) palette[i] = png_color{(png_byte)i, (png_byte)(i * 3), (png_byte)(255 - i)};
    if (colourType == 3) png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) png_write_row(png, rows[y].data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

Picture Make(const char *name, int width, int height, int colourType) {
    Picture p{name, width, height, colourType, {}, {}, 0};
    int channels = colourType == 2 ? 3 : 1;
    std::vector<Bytes> rows(height, Bytes((size_t)width * channels));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t *px = &rows[y][(size_t)x * channels];
            if (colourType == 3 && width == 640) px[0] = (uint8_t)TitleIndex(x, y);
            else if (colourType == 3) px[0] = (uint8_t)TextureIndex(x, y);
            else if (colourType == 0) px[0] = (uint8_t)GreyLevel(x, y);
            else {
                int i = TitleIndex(x, y);
                px[0] = (uint8_t)(i * 3);
                px[1] = (uint8_t)(255 - i);
                px[2] = (uint8_t)(GreyLevel(x, y) ^ (i & 0x10));
            }
        }
    p.file = Encode(width, height, colourType, rows);
    // The image data: every IDAT chunk's data, in order.
    for (size_t at = 8; at + 12 <= p.file.size();) {
        uint32_t length = (uint32_t)p.file[at] << 24 | p.file[at + 1] << 16 | p.file[at + 2] << 8 | p.file[at + 3];
        if (memcmp(&p.file[at + 4], "IDAT", 4) == 0)
            p.zlib.insert(p.zlib.end(), p.file.begin() + at + 8, p.file.begin() + at + 8 + length);
        at += 12 + length;
    }
    p.rawSize = (size_t)height * (1 + (size_t)width * channels);
    return p;
}

std::vector<Picture> &Pictures() {
    static std::vector<Picture> pictures = {
        Make("title.png", 640, 480, 3),
        Make("texture.png", 256, 256, 3),
        Make("grey.png", 1024, 1024, 0),
        Make("rgb.png", 640, 480, 2),
    };
    return pictures;
}

void OpenArchive() {
    static bool done = false;
    if (done) return;
    const char *path = "/tmp/png_bench.dat";
    std::vector<Picture> &pictures = Pictures();
    Bytes archive(4 + 20 * pictures.size(), 0);
    archive[0] = (uint8_t)pictures.size();
    for (size_t i = 0; i < pictures.size(); i++) {
        uint32_t offset = (uint32_t)archive.size();
        memcpy(&archive[4 + 20 * i], &offset, 4);
        strncpy((char *)&archive[8 + 20 * i], pictures[i].name, 15);
        archive.insert(archive.end(), pictures[i].file.begin(), pictures[i].file.end());
    }
    FILE *f = fopen(path, "wb");
    fwrite(archive.data(), 1, archive.size(), f);
    fclose(f);
    if (!dat_Init(path)) abort();
    done = true;
}

// ---- inflate ----

int CountOnly(void *, const uint8_t *, uint32_t) { return 0; }
uint8_t NoMore(InfInput *input) {
    input->fill++;
    return 0;
}

void InflateOurs(benchmark::State &state, bool plain) {
    const Picture &p = Pictures()[state.range(0)];
    std::unique_ptr<InfState> s(new InfState);
    for (auto _ : state) {
        s->input = InfInput{p.zlib.data(), (uint32_t)p.zlib.size(), 0, NoMore, nullptr};
        s->sink = CountOnly;
        s->sinkContext = nullptr;
        s->checkAdler = false;
        s->plainFastLoop = plain;
        if (zlib_Begin(s.get()) != 0 || inf_Inflate(s.get()) != 0) state.SkipWithError("inflate failed");
        zlib_End(s.get());
        if (s->total != p.rawSize) state.SkipWithError("wrong size");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)p.rawSize);
    state.SetLabel(p.name);
}

void BM_InflateOurs(benchmark::State &state) { InflateOurs(state, false); }
// The same on the loop every x86-64 CPU runs (no BMI2), for the cost of the CPU dispatch.
void BM_InflateOursPlain(benchmark::State &state) { InflateOurs(state, true); }

void BM_InflateZlib(benchmark::State &state) {
    const Picture &p = Pictures()[state.range(0)];
    Bytes out(p.rawSize);
    for (auto _ : state) {
        uLongf size = (uLongf)out.size();
        if (uncompress(out.data(), &size, p.zlib.data(), (uLong)p.zlib.size()) != Z_OK) state.SkipWithError("zlib");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)p.rawSize);
    state.SetLabel(p.name);
}

void BM_InflateLibdeflate(benchmark::State &state) {
    const Picture &p = Pictures()[state.range(0)];
    Bytes out(p.rawSize);
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        size_t size;
        if (libdeflate_zlib_decompress(d, p.zlib.data(), p.zlib.size(), out.data(), out.size(), &size) !=
            LIBDEFLATE_SUCCESS)
            state.SkipWithError("libdeflate");
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)p.rawSize);
    state.SetLabel(p.name);
}

// ---- whole pictures ----

void BM_LoadOurs(benchmark::State &state) {
    const Picture &p = Pictures()[state.range(0)];
    OpenArchive();
    for (auto _ : state) {
        IndexedImage *image = png_LoadImage(p.name);
        if (!image) state.SkipWithError("png_LoadImage failed");
        benchmark::DoNotOptimize(image->pixels);
        img_Destroy(image);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * p.width * p.height);
    state.SetLabel(p.name);
}

struct MemoryReader {
    const Bytes *file;
    size_t at;
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t n) {
    MemoryReader *r = (MemoryReader *)png_get_io_ptr(png);
    if (r->at + n > r->file->size()) png_error(png, "short");
    memcpy(data, r->file->data() + r->at, n);
    r->at += n;
}

void ReadWithLibpng(const Picture &p, png_bytep *rows) {
    MemoryReader reader{&p.file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) abort();
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

// Like a loader, libpng hands back a new block per picture (stb_image and png_LoadImage do).
void BM_LoadLibpng(benchmark::State &state) {
    const Picture &p = Pictures()[state.range(0)];
    const size_t stride = (size_t)p.width * (p.colourType == 2 ? 3 : 1);
    std::vector<png_bytep> rows(p.height);
    for (auto _ : state) {
        uint8_t *pixels = (uint8_t *)malloc(stride * p.height);
        for (int y = 0; y < p.height; y++) rows[y] = pixels + (size_t)y * stride;
        ReadWithLibpng(p, rows.data());
        benchmark::DoNotOptimize(pixels);
        free(pixels);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * p.width * p.height);
    state.SetLabel(p.name);
}

void BM_LoadStb(benchmark::State &state) {
    const Picture &p = Pictures()[state.range(0)];
    for (auto _ : state) {
        int w, h, n;
        stbi_uc *pixels = stbi_load_from_memory(p.file.data(), (int)p.file.size(), &w, &h, &n, 0);
        if (!pixels) state.SkipWithError("stb_image");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * p.width * p.height);
    state.SetLabel(p.name);
}

BENCHMARK(BM_InflateOurs)->DenseRange(0, 3);
BENCHMARK(BM_InflateOursPlain)->DenseRange(0, 3);
BENCHMARK(BM_InflateZlib)->DenseRange(0, 3);
BENCHMARK(BM_InflateLibdeflate)->DenseRange(0, 3);
BENCHMARK(BM_LoadOurs)->DenseRange(0, 3);
BENCHMARK(BM_LoadLibpng)->DenseRange(0, 3);
BENCHMARK(BM_LoadStb)->DenseRange(0, 3);

// Keeps each run's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (!run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    // PNG_BENCH_DUMP=dir writes the pictures there, to look at them or to profile elsewhere.
    if (const char *dir = getenv("PNG_BENCH_DUMP")) {
        for (const Picture &p : Pictures()) {
            FILE *f = fopen((std::string(dir) + "/" + p.name).c_str(), "wb");
            if (f) {
                fwrite(p.file.data(), 1, p.file.size(), f);
                fclose(f);
            }
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\n%-12s %10s %10s %10s | %10s %10s\n", "picture", "zlib/ours", "ldfl/ours", "", "libpng/ours",
           "stb/ours");
    const std::vector<Picture> &pictures = Pictures();
    for (size_t i = 0; i < pictures.size(); i++) {
        std::string n = "/" + std::to_string(i);
        auto t = [&](const char *name) {
            auto it = reporter.times.find(std::string(name) + n);
            return it == reporter.times.end() ? NAN : it->second;
        };
        double ours = t("BM_InflateOurs"), load = t("BM_LoadOurs");
        printf("%-12s %10.2f %10.2f %10s | %10.2f %10.2f\n", pictures[i].name, t("BM_InflateZlib") / ours,
               t("BM_InflateLibdeflate") / ours, "", t("BM_LoadLibpng") / load, t("BM_LoadStb") / load);
    }
    benchmark::Shutdown();
    return 0;
}
