/*
 * Converts between the bytes of an animation file and an AniFile. anf_Read first checks that the
 * size is exactly what the two header counts ask for, then walks the bytes with one pointer and no
 * further bounds checks. anf_Bytes appends the same fields in the same order, so a change to the
 * order in one must be made in the other. Numbers go byte by byte, low byte first, whatever the
 * host's byte order.
 */
#include "tools/datpack/ani_file.h"

#include <cstring>

namespace {

unsigned GetU16(const uint8_t *p) { return p[0] | (unsigned)p[1] << 8; }

void PutU16(std::vector<uint8_t> &out, unsigned v) {
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

// n little-endian floats from p, their bits kept as they are (NaN payloads, -0).
std::vector<float> GetFloats(const uint8_t *p, size_t n) {
    std::vector<float> values(n);
    for (size_t i = 0; i < n; i++, p += 4) {
        uint32_t bits = p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
        memcpy(&values[i], &bits, 4);
    }
    return values;
}

void PutFloats(std::vector<uint8_t> &out, const std::vector<float> &values) {
    for (float v : values) {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; i++) out.push_back((uint8_t)(bits >> (8 * i)));
    }
}

}  // namespace

bool anf_Read(const uint8_t *bytes, size_t size, AniFile *out, std::string *why) {
    if (size > ANI_FILE_MAX_BYTES) {
        *why = "larger than " + std::to_string(ANI_FILE_MAX_BYTES >> 20) + " MiB";
        return false;
    }
    if (size < ANI_HEADER_SIZE) {
        *why = "shorter than the " + std::to_string((int)ANI_HEADER_SIZE) + "-byte header (" +
               std::to_string(size) + " bytes)";
        return false;
    }
    const unsigned frames = GetU16(bytes + ANI_FRAMES_AT), layers = GetU16(bytes + ANI_LAYERS_AT);
    if (layers == 0) {
        *why = "layer count 0: the count includes an unused layer 0, so a file without sprites has 1";
        return false;
    }
    // The whole size first, in 64 bits (at most 65534 * 13 * 65536 bytes): nothing is read or
    // made for counts the bytes do not hold.
    const uint64_t perSprite = ANI_LAYER_HEADER_SIZE + (uint64_t)ANI_FRAME_SIZE * frames;
    const uint64_t needed = ANI_HEADER_SIZE + (layers - 1) * perSprite;
    if (size != needed) {
        std::string counts = std::to_string(frames) + " frames and " + std::to_string(layers - 1) +
                             " sprites need " + std::to_string(needed) + " bytes, the file has " +
                             std::to_string(size);
        // The whole sprites before the end, plus one: being short of needed, the result cannot
        // pass the last sprite.
        if (size < needed)
            *why = "the file ends inside sprite " + std::to_string((size - ANI_HEADER_SIZE) / perSprite + 1) + ": " +
                   counts;
        else
            *why = "bytes after the last sprite (" + counts +
                   "); the demo ignores them, but a file made from the text would not have them";
        return false;
    }
    // Every refusal comes before this line, so a refused file leaves out as it was.
    memcpy(out->name, bytes, ANI_NAME_SIZE);
    out->frames = (uint16_t)frames;
    out->sprites.assign(layers - 1, AniSprite());
    const uint8_t *p = bytes + ANI_HEADER_SIZE;
    for (AniSprite &s : out->sprites) {
        memcpy(s.picture, p, ANI_NAME_SIZE);
        s.startX = (uint16_t)GetU16(p + ANI_START_X_AT);
        s.startY = (uint16_t)GetU16(p + ANI_START_Y_AT);
        p += ANI_LAYER_HEADER_SIZE;
        // Values lie grouped by kind, not by frame: with 2 frames, x is at 0, y at 8, angle at 16
        // and hidden at 24, 26 bytes in all.
        s.x = GetFloats(p, frames), p += 4 * frames;
        s.y = GetFloats(p, frames), p += 4 * frames;
        s.angle = GetFloats(p, frames), p += 4 * frames;
        s.hidden.assign(p, p + frames), p += frames;
    }
    return true;
}

// Does not check that each sprite's four vectors hold file.frames entries; with other lengths the
// bytes would not match the counts.
std::vector<uint8_t> anf_Bytes(const AniFile &file) {
    std::vector<uint8_t> out(file.name, file.name + ANI_NAME_SIZE);
    PutU16(out, file.frames);
    // The stored count includes layer 0, so 3 sprites are written as 4; 65534 sprites is the most
    // that fits.
    PutU16(out, (unsigned)file.sprites.size() + 1);
    for (const AniSprite &s : file.sprites) {
        out.insert(out.end(), s.picture, s.picture + ANI_NAME_SIZE);
        PutU16(out, s.startX);
        PutU16(out, s.startY);
        PutFloats(out, s.x);
        PutFloats(out, s.y);
        PutFloats(out, s.angle);
        out.insert(out.end(), s.hidden.begin(), s.hidden.end());
    }
    return out;
}
