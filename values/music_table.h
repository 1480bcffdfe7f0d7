// The track's timing and loudness as data: made once from the MP3 (`datpack music`), kept in
// the archive as "music.tbl", read by the values that follow the music. Every platform reads
// the same table, so a frame at a music position is the same frame in the program, live,
// capture and the browser; nothing analyses the sound a platform decodes.
//
// The file, little-endian:
//   "BRUMMUS1"                          8 bytes
//   u32 track size, u32 track CRC-32    the MP3 it was made from
//   f32 tempo                           beats a minute (what the beats were tracked at)
//   u32 beats, u32 bars, u32 onsets, u32 steps
//   u16 bands, u16 steps a second
//   beats  x u32                        microseconds of music, rising
//   bars   x u32                        the index of each bar's first beat, rising
//   onsets x u32                        microseconds, rising
//   steps  x (1 + bands) u8             loudness then each band, 0..255 (0 silence), a step
// and nothing after.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum {
    MT_MAX_BEATS = 1 << 16,       // an hour at 1000 beats a minute
    MT_MAX_ONSETS = 1 << 18,
    MT_MAX_STEPS = 100 * 3600,    // an hour of steps at 100 a second
    MT_MAX_BANDS = 8,
    MT_MAX_STEP_RATE = 1000,
    MT_MAX_SIZE = 8 * 1024 * 1024,
};

// The entry's name in the archive, at its root.
extern const char *const MT_ENTRY;

struct MusicTable {
    uint32_t trackSize = 0, trackCrc = 0;
    float bpm = 0;
    std::vector<uint32_t> beats;   // microseconds
    std::vector<uint32_t> bars;    // indices into beats
    std::vector<uint32_t> onsets;  // microseconds
    int bands = 0;
    int stepRate = 100;            // steps a second
    std::vector<uint8_t> levels;   // (1 + bands) bytes a step

    size_t Steps() const { return levels.size() / (size_t)(1 + bands); }
};

// Reads a table from its bytes. False with the reason in *why (and *out untouched) when the
// bytes are not a whole, consistent table: wrong mark, counts over the limits, times that do
// not rise, a bar that names no beat, a size that does not match the counts.
bool mt_Parse(const uint8_t *data, size_t size, MusicTable *out, std::string *why);
// The table's bytes, as mt_Parse reads them.
std::vector<uint8_t> mt_Bytes(const MusicTable &table);
// The CRC-32 that names a track.
uint32_t mt_TrackCrc(const uint8_t *data, size_t size);

// The table the values read: the stand-in when one is set, else the open archive's, read and
// checked anew. nullptr with the reason in *why when the archive has none or it is damaged.
// Each value holds its own reference, so a table replaced meanwhile (another archive, a remade
// stand-in) stays alive for the scenes still built on it.
std::shared_ptr<const MusicTable> mt_Load(std::string *why);
// The open archive's own table, whatever stands in for it.
std::shared_ptr<const MusicTable> mt_LoadArchive(std::string *why);
// A table made in memory stands in for the archive's from now on (live's remade table, when
// the archive's belongs to another track); nullptr goes back to the archive's. Safe from any
// thread.
void mt_SetStandIn(std::shared_ptr<const MusicTable> table);
