// Still pictures: the title revealed from the middle outward, held and faded to black
// (mode 1), and the end picture covered from the edges toward the middle (mode 0).
//
// A picture runs one step a frame: each step draws into the frame and hands it to the display
// (PIC_FRAME), or, in the title's hold, asks the loop to wait (PIC_HOLD), until PIC_DONE. The
// loop around it shows the frame, waits and reads the keys; the steps read only the clock.
#pragma once

#include "base/image.h"

enum PicStep { PIC_FRAME, PIC_HOLD, PIC_DONE };

struct PictureRun {
    int mode;  // 1 the title, 0 the end picture
    const IndexedImage *picture;
    IndexedImage *frame;
    const Palette *palette;
    int stage;        // the title's reveal, hold and fade, or the end picture's cover
    bool started;     // the stage drew its first frame
    double start;     // clock at the stage's beginning, seconds
    int upper, lower; // the dimming limits of the next reveal or cover frame
    int level;        // the fade's palette level of the last frame
    double holdLeft;  // after PIC_HOLD: how long the hold still lasts, seconds
    bool paletteDue;  // the next frame writes the palette (the reveal's first, after a seek)
};

// Starts a picture now (its clock starts at this reading).
void pic_Begin(PictureRun *run, int mode, const IndexedImage *picture, IndexedImage *frame, const Palette *palette);
// One frame of it.
PicStep pic_Step(PictureRun *run);
// Moves a begun picture to `seconds` into it (a tool seeking): the stage of that time, its clock
// and limits as they would be there, the picture drawn as far as it would be, and the palette
// written with the next frame (also in the hold, which then shows one frame).
void pic_Seek(PictureRun *run, double seconds);

// The dimmed copy: rows of the upper band (0..229) above upper, and rows of the lower band
// below lower, lose their distance to that limit (at most 255) from every index, not below 0.
void pic_Dim(const IndexedImage *picture, IndexedImage *frame, int upper, int lower);

// How long a picture runs in a mode, in seconds: the reveal, the hold and the fade of mode 1,
// the cover of mode 0 (each stage ends on the first frame at or past its time).
double pic_Seconds(int mode);
