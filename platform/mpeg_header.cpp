#include "platform/mpeg_header.h"

namespace {

// Sample rates by version (index 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1) and rate index.
const int RATES[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

bool IsHeader(const uint8_t *p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    int version = (p[1] >> 3) & 3, layer = (p[1] >> 1) & 3;
    int bitrate = p[2] >> 4, rate = (p[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

// Bytes of an ID3v2 tag at the start (0 when there is none): 10 of header, the syncsafe size,
// and 10 of footer when the flag says so.
size_t TagBytes(const uint8_t *data, size_t size) {
    if (size < 10 || data[0] != 'I' || data[1] != 'D' || data[2] != '3') return 0;
    if ((data[6] | data[7] | data[8] | data[9]) & 0x80) return 0;  // not syncsafe: no tag
    size_t body = (size_t)data[6] << 21 | (size_t)data[7] << 14 | (size_t)data[8] << 7 | data[9];
    return 10 + body + ((data[5] & 0x10) ? 10 : 0);
}

}  // namespace

int mph_Read(const uint8_t *data, size_t size, MpegFormat *format) {
    size_t start = TagBytes(data, size);
    if (start >= size) return 0;
    size_t end = size - start > MPH_MAX_SEARCH ? start + MPH_MAX_SEARCH : size;
    for (size_t i = start; i + 4 <= end; i++) {
        if (!IsHeader(data + i)) continue;
        format->rate = RATES[(data[i + 1] >> 3) & 3][(data[i + 2] >> 2) & 3];
        format->channels = (data[i + 3] >> 6) == 3 ? 1 : 2;
        return 1;
    }
    return 0;
}
