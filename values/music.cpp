#include "values/music.h"

#include <algorithm>
#include <cmath>

#include "base/number.h"
#include "base/state.h"
#include "graph/inputs.h"
#include "graph/params.h"

static const ParamChoice musicMeasures[] = {
    {0, "beat phase"}, {1, "beats"}, {2, "bar phase"}, {3, "bars"},
    {4, "beat pulse"}, {5, "onset pulse"}, {6, "loudness"}, {7, "band"},
};
enum {  // the rows of musicRows
    MUSIC_ROW_WHAT, MUSIC_ROW_DECAY, MUSIC_ROW_OFFSET, MUSIC_ROW_BAND, MUSIC_ROW_ATTACK, MUSIC_ROW_RELEASE,
};
static const ParamRow musicRows[] = {
    {"what", PARAM_VALUE, "0", "0..7",
     "0 beat phase (0..1 from each beat to the next), 1 beats so far, 2 bar phase (0..1), 3 bars so far, "
     "4 beat pulse (1 at each beat, dying away), 5 onset pulse (the same at each onset), 6 loudness (0..1), "
     "7 band (one band's level, 0..1)",
     {true, 0, 7, PAR_CHOICES(musicMeasures)}},
    {"decay", PARAM_VALUE, "6", "0 or more", "how fast a pulse dies away: it falls to e^(-decay t) t seconds after its beat or onset"},
    {"offset", PARAM_VALUE, "0", "seconds", "added to the music position: negative lags, positive anticipates"},
    {"band", PARAM_NUMBER, "0", "0..3", "the band of what=7: 0 lows, 1 low mids, 2 high mids, 3 highs", {true, 0, 3}},
    {"attack", PARAM_NUMBER, "0.01", "seconds", "how fast the loudness and band rise towards a louder moment"},
    {"release", PARAM_NUMBER, "0.2", "seconds", "how fast they fall back after it"},
};
const ParamTable Music::params = {
    "The music's beat, bars, onsets and loudness at the frame's music position, from the archive's music table.",
    musicRows, (int)(sizeof musicRows / sizeof musicRows[0])};

namespace {

const double MICROS = 1e6;

// Index of the first time in times after t (microseconds): how many are at or before t.
size_t CountUpTo(const std::vector<uint32_t> &times, double micros) {
    if (micros < 0) return 0;
    if (micros >= 4294967295.0) return times.size();
    return (size_t)(std::upper_bound(times.begin(), times.end(), (uint32_t)micros) - times.begin());
}

double Frac(double x) { return x - std::floor(x); }

// The beat's phase at t: between two beats the part of the way from one to the next; before
// the first and after the last, the nearest beat period carried on.
double BeatPhase(const std::vector<uint32_t> &beats, size_t count, double micros) {
    size_t n = beats.size();
    if (n < 2) return 0;
    if (count == 0) return Frac((micros - beats[0]) / (double)(beats[1] - beats[0]));
    if (count == n) return Frac((micros - beats[n - 1]) / (double)(beats[n - 1] - beats[n - 2]));
    return (micros - beats[count - 1]) / (double)(beats[count] - beats[count - 1]);
}

// A level at t, linearly between steps; 0 outside the track.
float Level(const std::vector<float> &levels, int rate, double t) {
    double at = t * rate;
    if (!(at >= 0) || levels.empty() || at >= (double)(levels.size() - 1)) return levels.empty() || !(at >= 0) ? 0.0f : levels.back();
    size_t i = (size_t)at;
    float f = (float)(at - (double)i);
    return levels[i] + (levels[i + 1] - levels[i]) * f;
}

}  // namespace

std::vector<float> music_Follow(const MusicTable &table, int column, double attack, double release) {
    size_t steps = table.Steps(), stride = (size_t)(1 + table.bands);
    std::vector<float> out(steps, 0.0f);
    if (column < 0 || column > table.bands) return out;
    // A step's share of the way towards its target: 1 - e^(-1 / (time * rate)), 1 for no time.
    auto share = [&](double seconds) {
        return seconds > 0 && std::isfinite(seconds) ? (float)(1.0 - std::exp(-1.0 / (seconds * table.stepRate))) : 1.0f;
    };
    float up = share(attack), down = share(release), y = 0;
    for (size_t i = 0; i < steps; i++) {
        float x = table.levels[i * stride + (size_t)column] / 255.0f;
        y += (x - y) * (x > y ? up : down);
        out[i] = y;
    }
    return out;
}

float music_Measure(const MusicTable &table, const std::vector<float> &loudness, const std::vector<float> &band,
                    int measure, double decay, double t) {
    if (!std::isfinite(t)) return 0;
    double micros = t * MICROS;
    const std::vector<uint32_t> &beats = table.beats;
    size_t count = CountUpTo(beats, micros);
    switch (measure) {
    case MUSIC_BEAT_PHASE: return (float)BeatPhase(beats, count, micros);
    case MUSIC_BEATS: return (float)count;
    case MUSIC_BAR_PHASE:
    case MUSIC_BARS: {
        // The bars begun: those whose first beat is among the beats heard.
        size_t bars = count == 0 ? 0 : (size_t)(std::upper_bound(table.bars.begin(), table.bars.end(), (uint32_t)(count - 1)) - table.bars.begin());
        if (measure == MUSIC_BARS) return (float)bars;
        if (bars == 0) return 0;
        uint32_t first = table.bars[bars - 1];
        // A bar's length in beats: up to the next bar's first beat, or the last bar's as the one before.
        uint32_t length = bars < table.bars.size() ? table.bars[bars] - first
                          : bars >= 2                ? first - table.bars[bars - 2]
                                                     : 4;
        double into = (double)(count - 1 - first) + BeatPhase(beats, count, micros);
        return (float)std::min(1.0, into / std::max<uint32_t>(length, 1));
    }
    case MUSIC_BEAT_PULSE:
    case MUSIC_ONSET_PULSE: {
        const std::vector<uint32_t> &times = measure == MUSIC_BEAT_PULSE ? beats : table.onsets;
        size_t heard = measure == MUSIC_BEAT_PULSE ? count : CountUpTo(times, micros);
        if (heard == 0) return 0;
        double since = (micros - times[heard - 1]) / MICROS;
        return (float)std::exp(-(decay >= 0 ? decay : 0.0) * since);  // NaN falls as 0
    }
    case MUSIC_LOUDNESS: return Level(loudness, table.stepRate, t);
    case MUSIC_BAND: return Level(band, table.stepRate, t);
    default: return 0;
    }
}

Music::Music(PlugInEntry *entry, PlugIn *next)
    : Value(entry, next),
      what(lst_Value(entry, musicRows[MUSIC_ROW_WHAT])),
      decay(lst_Value(entry, musicRows[MUSIC_ROW_DECAY])),
      offset(lst_Value(entry, musicRows[MUSIC_ROW_OFFSET])) {
    std::string why;
    table = mt_Load(&why);
    if (!table) plg_Fail(this, why.c_str());
    int bandIndex = num_Trunc(lst_Float(entry, musicRows[MUSIC_ROW_BAND]));
    bandIndex = std::min(std::max(bandIndex, 0), std::max(table->bands - 1, 0));
    double attack = lst_Float(entry, musicRows[MUSIC_ROW_ATTACK]);
    double release = lst_Float(entry, musicRows[MUSIC_ROW_RELEASE]);
    loudness = music_Follow(*table, 0, attack, release);
    band = music_Follow(*table, table->bands > 0 ? 1 + bandIndex : -1, attack, release);
}

float Music::GetValue() {
    ValueRequest request(this);
    int measure = num_Trunc(plg_Value(what));
    double fall = plg_Value(decay);
    double shift = plg_Value(offset);
    return music_Measure(*table, loudness, band, measure, fall, frameMusic + shift);
}
