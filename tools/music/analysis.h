// The track's analysis for the music table: decodes the MP3 (libmpg123), tracks its beats and
// onsets with aubio, and measures its loudness and four frequency bands a hundredth of a
// second apart. Run once by `datpack music` (and by live when the archive's table belongs to
// another track); the frames read its table, never the sound.
#pragma once
#include <functional>
#include <string>

#include "values/music_table.h"

struct MusicOptions {
    double bpm = 0;         // > 0: beats this far apart instead of the tracked ones
    double firstBeat = -1;  // >= 0: the grid's first beat, in seconds (with bpm, or the tracked tempo)
    int beatsPerBar = 4;
};

// The bands' edges in Hz: lows, low mids, high mids, highs.
const int ANA_BAND_COUNT = 4;
extern const double ana_BandEdges[ANA_BAND_COUNT + 1];

// Makes the table of the MP3 at path. progress, when given, hears the part done (0..1) now
// and then, and stops the work by answering false. False with the reason in *why when the
// file cannot be read or decoded, the options make no sense, or progress stopped it.
bool ana_Analyse(const std::string &path, const MusicOptions &options, MusicTable *out, std::string *why,
                 const std::function<bool(double)> &progress = nullptr);

// A regular grid: beats every 60 / bpm seconds from first until end (seconds), in microseconds.
std::vector<uint32_t> ana_Grid(double bpm, double first, double end);
// The tempo the beats keep most of the time: 60 over the median gap, 0 with fewer than 2 beats.
double ana_Tempo(const std::vector<uint32_t> &beats);
