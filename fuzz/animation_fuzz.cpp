// ani_Load on arbitrary animation files (with one small picture "a.png" in the archive that
// layer names can point at), then ani_Draw of what loads at a few frame times and places.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/archive.h"
#include "base/image.h"
#include "streams/animation.h"

namespace {

// A 3 x 2 palette picture, pixels 1 to 6.
const uint8_t PICTURE[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x03, 0x00, 0x00, 0x00, 0xaa, 0xaa, 0x96,
    0x28, 0x00, 0x00, 0x00, 0x18, 0x50, 0x4c, 0x54, 0x45, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
    0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
    0x17, 0x77, 0x63, 0x70, 0x9c, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63,
    0x60, 0x64, 0x62, 0x66, 0x60, 0x61, 0x65, 0x03, 0x00, 0x00, 0x46, 0x00, 0x16, 0x77, 0xf5, 0xc8,
    0x7f, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82
};

void Put32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) out[at + i] = (uint8_t)(v >> (8 * i));
}

// Archive: count, (offset, 16-byte name) records, entries.
std::vector<uint8_t> Archive(const uint8_t *data, size_t size) {
    std::vector<uint8_t> out(4 + 2 * 20, 0);
    Put32(out, 0, 2);
    Put32(out, 4, (uint32_t)out.size());
    memcpy(&out[8], "a.png", 5);
    out.insert(out.end(), PICTURE, PICTURE + sizeof PICTURE);
    Put32(out, 24, (uint32_t)out.size());
    memcpy(&out[28], "ani", 3);
    out.insert(out.end(), data, data + size);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::string path = "/tmp/animation_fuzz." + std::to_string(getpid()) + ".dat";
    std::vector<uint8_t> archive = Archive(data, size);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(archive.data(), 1, archive.size(), f);
    fclose(f);
    if (dat_Init(path.c_str()) != 1) return 0;
    Animation *animation = ani_Load("ani");
    if (animation) {
        IndexedImage *image = img_Create(40, 30);
        const float times[] = {0, 0.5f, 1e9f, -1, NAN, INFINITY};
        for (float t : times) ani_Draw(animation, (int)(size % 50) - 10, -3, t, image);
        img_Destroy(image);
        ani_Free(animation);
    }
    unlink(path.c_str());
    return 0;
}
