#include "values/music_table.h"

#include <cstring>
#include <mutex>

#include "base/archive.h"
#include "png/checksum.h"

const char *const MT_ENTRY = "music.tbl";

namespace {

const char MT_MARK[8] = {'B', 'R', 'U', 'M', 'M', 'U', 'S', '1'};
enum { MT_HEAD_SIZE = 8 + 4 * 2 + 4 + 4 * 4 + 2 * 2 };

uint32_t Get32(const uint8_t *p) { return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t Get16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

void Put32(std::vector<uint8_t> *out, uint32_t v) {
    for (int i = 0; i < 4; i++) out->push_back((uint8_t)(v >> (8 * i)));
}
void Put16(std::vector<uint8_t> *out, uint16_t v) {
    out->push_back((uint8_t)v);
    out->push_back((uint8_t)(v >> 8));
}

// count words from p, rising (strictly when strict), each below limit.
bool Words(const uint8_t *p, uint32_t count, bool strict, uint64_t limit, std::vector<uint32_t> *out) {
    out->resize(count);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t v = Get32(p + 4 * (size_t)i);
        if (v >= limit || (i > 0 && (strict ? v <= (*out)[i - 1] : v < (*out)[i - 1]))) return false;
        (*out)[i] = v;
    }
    return true;
}

std::mutex standInLock;
std::shared_ptr<const MusicTable> standIn;

}  // namespace

uint32_t mt_TrackCrc(const uint8_t *data, size_t size) { return crc_Update(0xFFFFFFFFu, data, size) ^ 0xFFFFFFFFu; }

bool mt_Parse(const uint8_t *data, size_t size, MusicTable *out, std::string *why) {
    if (size < MT_HEAD_SIZE || memcmp(data, MT_MARK, sizeof MT_MARK) != 0) {
        *why = "is no music table (no BRUMMUS1 mark)";
        return false;
    }
    MusicTable t;
    const uint8_t *p = data + 8;
    t.trackSize = Get32(p);
    t.trackCrc = Get32(p + 4);
    uint32_t bpmBits = Get32(p + 8);
    memcpy(&t.bpm, &bpmBits, sizeof t.bpm);
    uint32_t beats = Get32(p + 12), bars = Get32(p + 16), onsets = Get32(p + 20), steps = Get32(p + 24);
    t.bands = Get16(p + 28);
    t.stepRate = Get16(p + 30);
    if (beats > MT_MAX_BEATS || bars > beats || onsets > MT_MAX_ONSETS || steps > MT_MAX_STEPS ||
        t.bands > MT_MAX_BANDS || t.stepRate < 1 || t.stepRate > MT_MAX_STEP_RATE || !(t.bpm >= 0 && t.bpm < 1000)) {
        *why = "has counts past the table's limits";
        return false;
    }
    uint64_t need = MT_HEAD_SIZE + 4ull * (beats + bars + onsets) + (uint64_t)steps * (1 + t.bands);
    if (size != need) {
        *why = "is " + std::to_string(size) + " bytes where its counts make " + std::to_string(need);
        return false;
    }
    const uint8_t *at = data + MT_HEAD_SIZE;
    const uint64_t anyTime = 1ull << 32;
    if (!Words(at, beats, true, anyTime, &t.beats) || !Words(at + 4ull * beats, bars, true, beats, &t.bars) ||
        !Words(at + 4ull * (beats + bars), onsets, false, anyTime, &t.onsets)) {
        *why = "has beats, bars or onsets out of order";
        return false;
    }
    at += 4ull * (beats + bars + onsets);
    t.levels.assign(at, at + (size_t)steps * (1 + t.bands));
    *out = std::move(t);
    return true;
}

std::vector<uint8_t> mt_Bytes(const MusicTable &t) {
    std::vector<uint8_t> out(MT_MARK, MT_MARK + sizeof MT_MARK);
    Put32(&out, t.trackSize);
    Put32(&out, t.trackCrc);
    uint32_t bpmBits;
    memcpy(&bpmBits, &t.bpm, sizeof bpmBits);
    Put32(&out, bpmBits);
    Put32(&out, (uint32_t)t.beats.size());
    Put32(&out, (uint32_t)t.bars.size());
    Put32(&out, (uint32_t)t.onsets.size());
    Put32(&out, (uint32_t)t.Steps());
    Put16(&out, (uint16_t)t.bands);
    Put16(&out, (uint16_t)t.stepRate);
    for (uint32_t v : t.beats) Put32(&out, v);
    for (uint32_t v : t.bars) Put32(&out, v);
    for (uint32_t v : t.onsets) Put32(&out, v);
    out.insert(out.end(), t.levels.begin(), t.levels.begin() + (ptrdiff_t)(t.Steps() * (1 + t.bands)));
    return out;
}

std::shared_ptr<const MusicTable> mt_Load(std::string *why) {
    {
        std::lock_guard<std::mutex> hold(standInLock);
        if (standIn) return standIn;
    }
    return mt_LoadArchive(why);
}

std::shared_ptr<const MusicTable> mt_LoadArchive(std::string *why) {
    FILE *f = dat_OpenRoot(MT_ENTRY);
    if (!f) {
        *why = std::string("the archive has no ") + MT_ENTRY + " (make it with datpack music)";
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() <= MT_MAX_SIZE) bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    auto table = std::make_shared<MusicTable>();
    std::string reason;
    if (bytes.size() > MT_MAX_SIZE || !mt_Parse(bytes.data(), bytes.size(), table.get(), &reason)) {
        *why = std::string(MT_ENTRY) + " " + (reason.empty() ? "is too large" : reason);
        return nullptr;
    }
    return table;
}

void mt_SetStandIn(std::shared_ptr<const MusicTable> table) {
    std::lock_guard<std::mutex> hold(standInLock);
    standIn = std::move(table);
}
