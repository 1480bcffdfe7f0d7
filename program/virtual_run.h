// The demo run exactly as the program runs it, but on a virtual clock and a virtual music
// position, without a window or a sound device: every shown frame (and every frame the program
// holds still) moves the clock on by 1/fps seconds. The capture tool writes these frames; the
// browser's still mode shows one of them. Both drive the same run, so they see the same frames.
//
// One run at a time: the clock source is a plain function, so the run's state is the module's.
#pragma once
#include <cstdint>

#include "platform/audio.h"

// What a run does with its frames, and the keys it presses.
class VirtualWatcher {
public:
    virtual ~VirtualWatcher() {}
    // A frame is on screen at demo time `seconds` (the clock moves on after this call): the
    // 640 x 480 screen of palette indices and the display palette in force, 256 x (r, g, b)
    // in 0..63, levels applied.
    virtual void Frame(double seconds, const uint8_t *screen, const uint8_t *palette) = 0;
    // The key pressed now (a character code, KEY_ESCAPE to end the run), 0 for none.
    virtual int Key(double seconds) = 0;
};

// How the music's position is known. Decoded: the whole track is decoded first (its samples
// for a video's sound, and its exact length, where the position stops). From its header: only
// the rate and channel count are read from the first frame header, and the position follows
// the clock without an end (a build without a decoder; the demo ends by the music position
// before any track of the default content ends).
enum VirtualMusic { VRT_MUSIC_DECODED, VRT_MUSIC_HEADER };

enum { VRT_MAX_FPS = 1000 };

// Sets the run up: its screen, its music player and its clock replace the display, the sound
// device and the monotonic clock. fps: 1 .. VRT_MAX_FPS.
void vrt_Begin(int fps, VirtualMusic music, VirtualWatcher *watcher);
// Puts the display, the sound device and the monotonic clock back.
void vrt_End(void);

// Demo time of the frame on screen: the frame count over fps, in seconds.
double vrt_Seconds(void);
// The demo time at which the music started playing; -1 before.
double vrt_MusicStart(void);
// The decoded track (VRT_MUSIC_DECODED, after the music was opened).
const PcmTrack *vrt_Track(void);
