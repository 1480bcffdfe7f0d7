// mt_Parse on arbitrary bytes; a table that reads is written back to the same bytes, and the
// music value's measures and followed levels are asked of it at positions the bytes choose.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "values/music.h"
#include "values/music_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MusicTable table;
    std::string why;
    if (!mt_Parse(data, size, &table, &why)) {
        if (why.empty()) abort();  // a refusal always says why
        return 0;
    }
    std::vector<uint8_t> again = mt_Bytes(table);
    if (again.size() != size || memcmp(again.data(), data, size) != 0) abort();
    // Attack and release from the first bytes, positions from the last ones (any float,
    // NaN and infinities included).
    double attack = data[8] / 100.0, release = data[9] / 50.0;
    std::vector<float> loud = music_Follow(table, 0, attack, release);
    std::vector<float> band = music_Follow(table, table.bands, attack, release);
    size_t count = std::min<size_t>(size / 4, 16);
    for (size_t k = 0; k < count; k++) {
        float seconds;
        memcpy(&seconds, data + size - 4 * (k + 1), sizeof seconds);
        for (int measure = -1; measure <= 8; measure++) {
            (void)music_Measure(table, loud, band, measure, data[10], seconds);
            (void)music_Measure(table, loud, band, measure, data[10], k * 0.37);
        }
    }
    return 0;
}
