// libFuzzer target: arbitrary bytes as the 3DS entry of a one-entry archive, read by tds_Read,
// and, when the scene can be used, loaded and drawn at a few times by the intro's pipeline.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/archive.h"
#include "intro3d/render.h"
#include "intro3d/scene.h"
#include "intro3d/tds_reader.h"

namespace {

const char kEntry[] = "01/f.3ds";

std::string ArchivePath() {
    const char *dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/tds_fuzz." + std::to_string(getpid()) + ".dat";
}

bool WriteArchive(const std::string &path, const uint8_t *data, size_t size) {
    uint8_t head[24] = {1, 0, 0, 0, 24, 0, 0, 0};
    memcpy(head + 8, kEntry, sizeof kEntry);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(head, 1, sizeof head, f) == sizeof head && fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = ArchivePath();
    static std::vector<uint8_t> textures(3 * 256 * 256, 0), frame(640 * 480 + 64, 0);
    static bool once = [] {
        for (size_t i = 0; i < textures.size(); i++) textures[i] = (uint8_t)(i * 31 + (i >> 8));
        return true;
    }();
    (void)once;
    if (!WriteArchive(path, data, size) || !dat_Init(path.c_str())) return 0;

    Scene3D *scene = tds_Read(kEntry);
    scn_Free(scene);

    R3dRenderer renderer = {};
    if (r3d_Load(&renderer, kEntry, &textures[0], &textures[65536], &textures[131072], frame.data())) {
        const float times[] = {0.0f, 7.5f, -3.0f, 1e9f};
        for (float t : times) r3d_Render(&renderer, t);
    }
    r3d_Free(&renderer);
    return 0;
}
