// The archive tool's two readers of animations on arbitrary input: the bytes as an animation
// file and as its text. Whatever either accepts comes back exactly: file -> text -> file gives
// the same bytes, text -> file -> text -> file the same file. A difference stops the run.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datpack/ani_file.h"
#include "tools/datpack/ani_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    AniFile file;
    std::string why, text;
    if (anf_Read(data, size, &file, &why) && ant_Write(file, &text, &why)) {
        AniFile back;
        if (!ant_Read(text, "fuzz.txt", &back, &why) || anf_Bytes(back) != std::vector<uint8_t>(data, data + size))
            __builtin_trap();
    }
    if (ant_Read(std::string((const char *)data, size), "fuzz.txt", &file, &why)) {
        const std::vector<uint8_t> bytes = anf_Bytes(file);
        AniFile again, third;
        if (!anf_Read(bytes.data(), bytes.size(), &again, &why) || !ant_Write(again, &text, &why) ||
            !ant_Read(text, "fuzz.txt", &third, &why) || anf_Bytes(third) != bytes)
            __builtin_trap();
    }
    return 0;
}
