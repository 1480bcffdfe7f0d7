// A value that follows the music: the beat's phase, the beats and bars counted, a pulse that
// jumps at each beat or onset and dies away, the loudness or one frequency band, all read from
// the archive's music table (values/music_table.h) at the music position of the frame. The
// music position, not the scene's clock: a scene started by its key in the middle of a beat is
// on the beat all the same.
#pragma once
#include <memory>
#include <vector>

#include "graph/plugin.h"
#include "values/music_table.h"

enum MusicMeasure {
    MUSIC_BEAT_PHASE = 0,  // 0 at each beat rising to 1 at the next
    MUSIC_BEATS = 1,       // beats heard so far (0 before the first)
    MUSIC_BAR_PHASE = 2,   // 0 at each bar's first beat rising to 1 at the next bar
    MUSIC_BARS = 3,        // bars begun so far
    MUSIC_BEAT_PULSE = 4,  // 1 at each beat, falling by e^(-decay t)
    MUSIC_ONSET_PULSE = 5, // 1 at each onset (a drum hit, a note), falling the same way
    MUSIC_LOUDNESS = 6,    // 0..1, following the level with attack and release
    MUSIC_BAND = 7,        // 0..1, one frequency band the same way
};

class Music : public Value {
public:
    static const ParamTable params;
    PlugIn *what;    // a MusicMeasure
    PlugIn *decay;   // the pulses' fall a second
    PlugIn *offset;  // seconds added to the music position
    std::shared_ptr<const MusicTable> table;
    // The loudness and the band, followed with the statement's attack and release: made once
    // when it is built, so that a value at any position is the same whatever came before.
    std::vector<float> loudness, band;

    Music(PlugInEntry *entry, PlugIn *next);
    float GetValue() override;
};

// The measure of table at music second t, loudness and band as Music prepares them.
float music_Measure(const MusicTable &table, const std::vector<float> &loudness, const std::vector<float> &band,
                    int measure, double decay, double t);
// Levels of one column (0 loudness, 1.. the bands) of the table followed by an envelope: up
// towards a louder step within about attack seconds, down within about release.
std::vector<float> music_Follow(const MusicTable &table, int column, double attack, double release);
