#include "tools/music/analysis.h"

#include <aubio/aubio.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/regular_file.h"

const double ana_BandEdges[ANA_BAND_COUNT + 1] = {20, 150, 800, 4000, 16000};

namespace {

const int WINDOW = 2048;      // samples a spectrum or a tracking step sees
const int TRACK_HOP = 512;    // between two tracking steps
const int FLUX_WINDOW = 1024, FLUX_HOP = 128;  // the strength's frames: 2.9 ms apart at 44.1 kHz
const int STEP_RATE = 100;    // loudness steps a second
const double RANGE_DB = 48;   // a level this far below the track's loudest reads 0

// The track as mono samples of -1..1 and its rate.
bool Decode(const std::string &path, std::vector<float> *samples, long *rate, std::string *why) {
    mpg123_init();
    int err = 0;
    std::unique_ptr<mpg123_handle, void (*)(mpg123_handle *)> mh(mpg123_new(nullptr, &err), mpg123_delete);
    if (!mh) {
        *why = "the MP3 decoder could not start";
        return false;
    }
    mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    if (mpg123_open(mh.get(), path.c_str()) != MPG123_OK) {
        *why = std::string("cannot be opened as MP3: ") + mpg123_strerror(mh.get());
        return false;
    }
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh.get(), rate, &channels, &encoding) != MPG123_OK || channels < 1) {
        *why = "has no MP3 frames";
        return false;
    }
    mpg123_format_none(mh.get());
    mpg123_format(mh.get(), *rate, channels, MPG123_ENC_SIGNED_16);
    std::vector<int16_t> buffer(16384);
    for (;;) {
        size_t done = 0;
        int r = mpg123_read(mh.get(), (unsigned char *)buffer.data(), buffer.size() * sizeof(int16_t), &done);
        size_t frames = done / sizeof(int16_t) / (size_t)channels;
        for (size_t i = 0; i < frames; i++) {
            int sum = 0;
            for (int c = 0; c < channels; c++) sum += buffer[i * (size_t)channels + (size_t)c];
            samples->push_back((float)sum / (32768.0f * (float)channels));
        }
        if (r == MPG123_DONE) break;
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
            *why = std::string("cannot be decoded: ") + mpg123_strerror(mh.get());
            return false;
        }
        if (samples->size() > (size_t)*rate * 3600) {
            *why = "is longer than an hour";
            return false;
        }
    }
    // Shorter than one window, no spectrum, strength or beat could be measured.
    if (samples->size() < (size_t)WINDOW) {
        *why = samples->empty() ? "holds no sound" : "is too short to analyse";
        return false;
    }
    return true;
}

uint32_t Micros(double seconds) { return (uint32_t)std::llround(std::min(std::max(seconds, 0.0), 4294.0) * 1e6); }

// Onsets as aubio finds them, in microseconds, and the tempo its beat tracker settles on.
// -1 when progress stopped it.
double Track(const std::vector<float> &samples, long rate, std::vector<uint32_t> *onsets,
             const std::function<bool(double)> &progress) {
    aubio_tempo_t *tempo = new_aubio_tempo("default", WINDOW, TRACK_HOP, (uint_t)rate);
    aubio_onset_t *onset = new_aubio_onset("default", WINDOW, TRACK_HOP, (uint_t)rate);
    fvec_t *in = new_fvec(TRACK_HOP), *beat = new_fvec(1), *hit = new_fvec(1);
    size_t steps = samples.size() / TRACK_HOP;
    std::vector<uint32_t> beats;
    for (size_t s = 0; s < steps; s++) {
        std::copy(samples.begin() + (ptrdiff_t)(s * TRACK_HOP), samples.begin() + (ptrdiff_t)((s + 1) * TRACK_HOP), in->data);
        aubio_tempo_do(tempo, in, beat);
        aubio_onset_do(onset, in, hit);
        if (beat->data[0] != 0) beats.push_back(Micros(aubio_tempo_get_last_s(tempo)));
        if (hit->data[0] != 0) {
            uint32_t t = Micros(aubio_onset_get_last_s(onset));
            if (onsets->empty() || t >= onsets->back()) onsets->push_back(t);
        }
        if (progress && s % 512 == 0 && !progress(0.5 * (double)s / (double)std::max<size_t>(steps, 1))) {
            beats.clear();
            break;
        }
    }
    del_fvec(in);
    del_fvec(beat);
    del_fvec(hit);
    del_aubio_onset(onset);
    del_aubio_tempo(tempo);
    if (progress && !progress(0.5)) return -1;
    std::sort(beats.begin(), beats.end());
    return ana_Tempo(beats);
}

// How strongly each short frame starts something, weighted to the low notes a beat is mostly
// made of (the kick): the rise of the spectrum's magnitudes from one frame to the next.
std::vector<float> Strength(const std::vector<float> &samples, long rate) {
    aubio_pvoc_t *pv = new_aubio_pvoc(FLUX_WINDOW, FLUX_HOP);
    fvec_t *in = new_fvec(FLUX_HOP);
    cvec_t *spectrum = new_cvec(FLUX_WINDOW);
    std::vector<float> last(spectrum->length, 0.0f), low, all;
    const double binHz = (double)rate / FLUX_WINDOW;
    for (size_t s = 0; s + FLUX_HOP <= samples.size(); s += FLUX_HOP) {
        std::copy(samples.begin() + (ptrdiff_t)s, samples.begin() + (ptrdiff_t)(s + FLUX_HOP), in->data);
        aubio_pvoc_do(pv, in, spectrum);
        double lowRise = 0, allRise = 0;
        for (uint_t k = 1; k < spectrum->length; k++) {
            double rise = std::max(0.0, (double)spectrum->norm[k] - last[k]);
            allRise += rise;
            if (k * binHz < 200) lowRise += rise;
            last[k] = spectrum->norm[k];
        }
        low.push_back((float)lowRise);
        all.push_back((float)allRise);
    }
    del_cvec(spectrum);
    del_fvec(in);
    del_aubio_pvoc(pv);
    float lowTop = *std::max_element(low.begin(), low.end()) + 1e-9f;
    float allTop = *std::max_element(all.begin(), all.end()) + 1e-9f;
    std::vector<float> strength(low.size());
    for (size_t i = 0; i < low.size(); i++) strength[i] = low[i] / lowTop + 0.3f * all[i] / allTop;
    return strength;
}

// Beats by dynamic programming over the strength (the beat tracker of D. Ellis, 2007): each
// frame's best score is its strength plus the best score of a beat one period or so before,
// less a cost for a gap other than the period; the beats are followed back from the best score
// near the end. The tempo may drift a few per cent between sections and the beats still sit on
// the strokes.
std::vector<uint32_t> FollowBeats(const std::vector<float> &strength, long rate, double bpm) {
    std::vector<uint32_t> beats;
    size_t n = strength.size();
    double frameSeconds = (double)FLUX_HOP / rate;
    double period = 60.0 / bpm / frameSeconds;  // in frames
    if (n < 4 || !(period >= 4)) return beats;
    std::vector<double> score(n, 0.0);
    std::vector<long> from(n, -1);
    const double tightness = 100;
    for (size_t t = 0; t < n; t++) {
        double best = 0;
        long bestAt = -1;
        long lo = (long)t - (long)std::lround(1.5 * period), hi = (long)t - (long)std::lround(0.67 * period);
        for (long p = std::max(lo, 0L); p <= hi; p++) {
            double ratio = std::log((double)((long)t - p) / period);
            double s = score[(size_t)p] - tightness * ratio * ratio;
            if (bestAt < 0 || s > best) best = s, bestAt = p;
        }
        score[t] = strength[t] + (bestAt >= 0 ? std::max(best, 0.0) : 0.0);
        from[t] = bestAt >= 0 && best > 0 ? bestAt : -1;
    }
    // The last beat: the best score within the last period.
    size_t last = n - 1;
    for (size_t t = n - 1 - std::min(n - 1, (size_t)period); t < n; t++)
        if (score[t] > score[last]) last = t;
    std::vector<long> frames;
    for (long t = (long)last; t >= 0; t = from[(size_t)t]) frames.push_back(t);
    std::reverse(frames.begin(), frames.end());
    // A frame stands for the middle of its window less the hop it brings: where a stroke that
    // raises it began.
    double latency = (FLUX_WINDOW / 2.0 - FLUX_HOP) / rate;
    for (long f : frames) beats.push_back(Micros(f * frameSeconds - latency));
    beats.erase(std::unique(beats.begin(), beats.end()), beats.end());
    return beats;
}

// Loudness and the bands a step, in decibels.
void Levels(const std::vector<float> &samples, long rate, std::vector<double> *db) {
    const int hop = (int)(rate / STEP_RATE);
    aubio_pvoc_t *pv = new_aubio_pvoc(WINDOW, (uint_t)hop);
    fvec_t *in = new_fvec((uint_t)hop);
    cvec_t *spectrum = new_cvec(WINDOW);
    size_t steps = samples.size() / (size_t)hop;
    const double binHz = (double)rate / WINDOW;
    for (size_t s = 0; s < steps; s++) {
        const float *from = samples.data() + s * (size_t)hop;
        std::copy(from, from + hop, in->data);
        aubio_pvoc_do(pv, in, spectrum);
        double power = 0;
        for (int i = 0; i < hop; i++) power += (double)from[i] * from[i];
        db->push_back(10 * std::log10(power / hop + 1e-12));
        for (int b = 0; b < ANA_BAND_COUNT; b++) {
            double energy = 0;
            for (uint_t k = 0; k < spectrum->length; k++) {
                double hz = k * binHz;
                if (hz >= ana_BandEdges[b] && hz < ana_BandEdges[b + 1]) energy += (double)spectrum->norm[k] * spectrum->norm[k];
            }
            db->push_back(10 * std::log10(energy + 1e-12));
        }
    }
    del_cvec(spectrum);
    del_fvec(in);
    del_aubio_pvoc(pv);
}

}  // namespace

std::vector<uint32_t> ana_Grid(double bpm, double first, double end) {
    std::vector<uint32_t> beats;
    if (!(bpm > 0) || !(first >= 0) || !(end > first)) return beats;
    double gap = 60.0 / bpm;
    for (long i = 0; first + i * gap < end && beats.size() < MT_MAX_BEATS; i++) beats.push_back(Micros(first + i * gap));
    return beats;
}

double ana_Tempo(const std::vector<uint32_t> &beats) {
    if (beats.size() < 2) return 0;
    std::vector<uint32_t> gaps;
    for (size_t i = 1; i < beats.size(); i++) gaps.push_back(beats[i] - beats[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + (ptrdiff_t)(gaps.size() / 2), gaps.end());
    return 60e6 / gaps[gaps.size() / 2];
}

bool ana_Analyse(const std::string &path, const MusicOptions &options, MusicTable *out, std::string *why,
                 const std::function<bool(double)> &progress) {
    if (options.bpm < 0 || options.bpm >= 1000 || options.beatsPerBar < 1 || options.beatsPerBar > 64) {
        *why = "the tempo must be 0..1000 beats a minute and a bar 1..64 beats";
        return false;
    }
    std::string bytes;
    char reason[200];
    if (!sys_ReadRegular(path.c_str(), FILE_MAX_MUSIC, &bytes, reason, sizeof reason)) {
        *why = reason;
        return false;
    }
    std::vector<float> samples;
    long rate = 0;
    if (!Decode(path, &samples, &rate, why)) return false;
    MusicTable t;
    t.trackSize = (uint32_t)bytes.size();
    t.trackCrc = mt_TrackCrc((const uint8_t *)bytes.data(), bytes.size());
    double tracked = Track(samples, rate, &t.onsets, progress);
    if (tracked < 0) {
        *why = "stopped";
        return false;
    }
    double seconds = (double)samples.size() / rate;
    double bpm = options.bpm > 0 ? options.bpm : tracked;
    std::vector<uint32_t> followed = FollowBeats(Strength(samples, rate), rate, bpm > 0 ? bpm : 120);
    if (progress && !progress(0.8)) {
        *why = "stopped";
        return false;
    }
    if (options.bpm > 0 || options.firstBeat >= 0) {
        double first = options.firstBeat >= 0 ? options.firstBeat : followed.empty() ? 0.0 : followed.front() / 1e6;
        t.beats = ana_Grid(bpm > 0 ? bpm : ana_Tempo(followed), first, seconds);
    } else {
        t.beats = followed;
    }
    t.bpm = (float)(options.bpm > 0 ? options.bpm : ana_Tempo(t.beats));
    for (size_t i = 0; i < t.beats.size(); i += (size_t)options.beatsPerBar) t.bars.push_back((uint32_t)i);
    if (t.beats.size() > MT_MAX_BEATS || t.onsets.size() > MT_MAX_ONSETS) {
        *why = "has more beats or onsets than a table holds";
        return false;
    }
    // Levels: each column from RANGE_DB below its loudest step (0) up to the loudest (255).
    std::vector<double> db;
    Levels(samples, rate, &db);
    const int columns = 1 + ANA_BAND_COUNT;
    std::vector<double> top(columns, -1e9);
    for (size_t i = 0; i < db.size(); i++) top[i % columns] = std::max(top[i % columns], db[i]);
    t.bands = ANA_BAND_COUNT;
    t.stepRate = STEP_RATE;
    t.levels.resize(db.size());
    for (size_t i = 0; i < db.size(); i++) {
        double level = (db[i] - (top[i % columns] - RANGE_DB)) / RANGE_DB;
        t.levels[i] = (uint8_t)std::lround(std::min(std::max(level, 0.0), 1.0) * 255);
    }
    if (progress) progress(1.0);
    *out = std::move(t);
    return true;
}
