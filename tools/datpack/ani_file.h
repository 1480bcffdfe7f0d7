// An animation file as the archive tool sees it: every field of the layout
// (streams/animation_layout.h), the pictures not loaded, so that a file read and written again
// gives the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "streams/animation_layout.h"

// The largest animation file the tool reads or writes. The default content's are a few
// kilobytes; this bounds the memory a damaged count or a huge text can ask for.
enum { ANI_FILE_MAX_BYTES = 64 << 20 };

struct AniSprite {
    uint8_t picture[ANI_NAME_SIZE];  // the field as stored: the name, then zero bytes
    uint16_t startX, startY;         // kept, never used for drawing
    std::vector<float> x, y, angle;  // one per frame
    std::vector<uint8_t> hidden;     // one per frame
};

struct AniFile {
    uint8_t name[ANI_NAME_SIZE];     // not used by the demo, kept as stored
    uint16_t frames;                 // F
    std::vector<AniSprite> sprites;  // layers 1 .. L - 1 of the file, in order
};

// The file's bytes as an AniFile. False, with why (no file name: the caller adds it), when the
// bytes are not exactly one animation: shorter than its counts ask for, longer (the demo
// would ignore the rest, but writing the file again would lose it), or a layer count of 0
// (the count includes the layer 0 that is not stored). Reads nothing past size.
bool anf_Read(const uint8_t *bytes, size_t size, AniFile *out, std::string *why);
// The bytes of the file.
std::vector<uint8_t> anf_Bytes(const AniFile &file);
