// Arbitrary text as the body of a scene section: loaded, its "output" built and asked twice, for
// a value or for two frames of a stream. The frames are small, so that the work of one input
// stays small where the script leaves the size to its output. Script and plug-in errors that end
// the program are expected outcomes: a ScriptTrap turns them into a ScriptError that ends the
// run of one input. Any other end of the process is a finding.
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "graph/entry.h"
#include "graph/failure.h"
#include "graph/plugin.h"

namespace {

enum { FUZZ_FRAME_WIDTH = 16, FUZZ_FRAME_HEIGHT = 12 };

std::string scriptPath;

void Setup() {
    char pattern[] = "/tmp/script_fuzz.XXXXXX";
    const char *dir = mkdtemp(pattern);
    if (!dir) abort();
    scriptPath = std::string(dir) + "/scene.plg";
    lst_SetScript(scriptPath.c_str());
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
