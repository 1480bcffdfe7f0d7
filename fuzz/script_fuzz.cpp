// Arbitrary text as the body of a scene section: loaded, its "output" built and asked twice, for
// a value or for two frames of a stream, with a small archive of a palette, a picture and an
// animation for the plug-ins that read files. The frames are small, so that the work of one input
// stays small where the script leaves the size to its output. Script and plug-in errors that end
// the program are expected outcomes: a ScriptTrap turns them into a ScriptError that ends the
// run of one input. Any other end of the process is a finding.
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/archive.h"
#include "graph/entry.h"
#include "graph/factory.h"
#include "graph/failure.h"
#include "graph/plugin.h"
#include "program/plugin_types.h"
#include "video/screen.h"

namespace {

enum { FUZZ_FRAME_WIDTH = 16, FUZZ_FRAME_HEIGHT = 12 };

struct NoScreen : GfxSink {
    void WritePalette(const uint8_t *) override {}
    void Copy(const IndexedImage *, int, int, int, int) override {}
};

std::string scriptPath;

// A small archive, so that the plug-ins that read files (Screen, Texture, Blender) can be
// built: a palette "pal", a 4 x 4 grey picture "pic.png" and a two-frame animation "ani" with
// one layer of that picture.
const uint8_t kPicture[] = {
    137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82, 0, 0, 0, 4, 0, 0, 0, 4, 8, 0, 0,
    0, 0, 140, 154, 193, 162, 0, 0, 0, 28, 73, 68, 65, 84, 120, 156, 99, 96, 208, 8, 168, 96, 224,
    50, 138, 106, 98, 16, 177, 73, 233, 97, 144, 115, 203, 155, 6, 0, 39, 236, 4, 177, 196, 234,
    137, 100, 0, 0, 0, 0, 73, 69, 78, 68, 174, 66, 96, 130};
const uint8_t kAnimation[] = {
    110, 110, 110, 110, 110, 110, 110, 110, 110, 2, 0, 2, 0, 112, 105, 99, 0, 0, 0, 0, 0, 0,
    3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 32, 65, 0, 0, 0, 0, 0, 0, 160, 64, 0, 0, 0, 0, 0, 0, 192, 63, 0, 1};

void WriteArchive(const std::string &path) {
    std::vector<uint8_t> palette(768);
    for (size_t i = 0; i < palette.size(); i++) palette[i] = (uint8_t)(i % 64);
    const std::pair<const char *, std::vector<uint8_t>> entries[] = {
        {"pal", palette},
        {"pic.png", std::vector<uint8_t>(kPicture, kPicture + sizeof kPicture)},
        {"ani", std::vector<uint8_t>(kAnimation, kAnimation + sizeof kAnimation)},
    };
    const uint32_t count = sizeof entries / sizeof entries[0];
    std::vector<uint8_t> bytes(4 + 20 * count);
    auto put32 = [&bytes](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) bytes[at + i] = (uint8_t)(v >> (8 * i));
    };
    put32(0, count);
    for (uint32_t i = 0; i < count; i++) {
        put32(4 + 20 * i, (uint32_t)bytes.size());
        strncpy((char *)&bytes[8 + 20 * i], entries[i].first, 16);
        bytes.insert(bytes.end(), entries[i].second.begin(), entries[i].second.end());
    }
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) abort();
}

void Setup() {
    char pattern[] = "/tmp/script_fuzz.XXXXXX";
    const char *dir = mkdtemp(pattern);
    if (!dir) abort();
    scriptPath = std::string(dir) + "/scene.plg";
    lst_SetScript(scriptPath.c_str());
    typ_Register();
    std::string archive = std::string(dir) + "/fuzz.dat";
    WriteArchive(archive);
    if (!dat_Init(archive.c_str())) abort();
    // Without a display the Screen's frames go nowhere; images are plain memory.
    static NoScreen screen;
    gfx_SetSink(&screen);
    if (!gfx_Start()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = false;
    if (!ready) {
        Setup();
        ready = true;
    }
    FILE *file = fopen(scriptPath.c_str(), "wb");
    if (!file) abort();
    fputs("scene\n", file);
    fwrite(data, 1, size, file);
    fclose(file);

    PlugInEntry *list = nullptr;
    ScriptTrap trap;
    try {
        list = lst_Load("scene", nullptr);
        lst_SetRoot(list, list);
        PlugIn *output = plg_Get(list, "output");
        if (Value *value = dynamic_cast<Value *>(output)) {
            value->GetValue();
            value->GetValue();
        } else {
            output->GetStream(FUZZ_FRAME_WIDTH, FUZZ_FRAME_HEIGHT);
            output->GetStream(FUZZ_FRAME_WIDTH, FUZZ_FRAME_HEIGHT);
        }
    } catch (const ScriptError &) {
    }
    lst_Free(list);
    return 0;
}
