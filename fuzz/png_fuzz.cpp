// png_Read and png_LoadImage over arbitrary bytes: whatever the input, no crash, hang or
// access outside a buffer, and a successful read always gives a whole pixel block.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/archive.h"
#include "base/image.h"
#include "png/png.h"

namespace {

// A one-entry archive in memory-backed storage, rewritten for every input.
std::string ArchivePath() {
    static std::string path = "/dev/shm/png_fuzz." + std::to_string(getpid()) + ".dat";
    return path;
}

bool WriteArchive(const uint8_t *data, size_t size) {
    FILE *f = fopen(ArchivePath().c_str(), "wb");
    if (!f) return false;
    uint8_t head[24] = {1, 0, 0, 0, 24, 0, 0, 0, 'p', '.', 'p', 'n', 'g'};
    bool ok = fwrite(head, 1, sizeof head, f) == sizeof head && fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!f) return 0;
    PngInfo info;
    int result = png_Read(f, &info);
    fclose(f);
    if (result == 0) {
        size_t bytes = (size_t)info.width * info.height * info.channels * (info.bitDepth == 16 ? 2 : 1);
        if (!info.pixels || bytes == 0) abort();
        volatile uint8_t sink = info.pixels[0] ^ info.pixels[bytes - 1];  // the whole block exists
        (void)sink;
        png_FreeInfo(&info);
    }

    // The loaders on the same bytes, read from an archive entry as the engine reads them.
    if (result == 0 && WriteArchive(data, size) && dat_Init(ArchivePath().c_str())) {
        if (IndexedImage *image = png_LoadImage("p.png")) img_Destroy(image);
        if (RowImage *rows = png_LoadRows("p.png")) png_FreeRows(rows);
    }
    return 0;
}
