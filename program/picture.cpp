#include "program/picture.h"

#include "base/number.h"
#include "base/state.h"
#include "video/screen.h"

enum { PIC_BAND_BORDER = 230, PIC_START = 460, PIC_ROWS_PER_SECOND = 50, PIC_FADE_STEPS = 20, PIC_BLACK = -64 };
static const double PIC_HOLD_SECONDS = 4.0;

enum { STAGE_REVEAL, STAGE_HOLD, STAGE_FADE, STAGE_COVER, STAGE_DONE };

// The bands move PIC_ROWS_PER_SECOND rows a second over PIC_START rows; the fade takes one
// level of PIC_BLACK every 1 / PIC_FADE_STEPS seconds.
double pic_Seconds(int mode) {
    double sweep = (double)PIC_START / PIC_ROWS_PER_SECOND;
    return mode == 1 ? sweep + PIC_HOLD_SECONDS + (double)-PIC_BLACK / PIC_FADE_STEPS : sweep;
}

void pic_Dim(const IndexedImage *picture, IndexedImage *frame, int upper, int lower) {
    // Walks the overlap of the two images, so a picture of another size never writes outside.
    int width = picture->width < frame->width ? picture->width : frame->width;
    int height = picture->height < frame->height ? picture->height : frame->height;
    for (int y = 0; y < height; y++) {
        int reduction = 0;
        if (y < PIC_BAND_BORDER) {
            if (y < upper) reduction = upper - y;
        } else if (y > lower) {
            reduction = y - lower;
        }
        if (reduction > 255) reduction = 255;
        const uint8_t *in = picture->pixels + (size_t)y * picture->width;
        uint8_t *out = frame->pixels + (size_t)y * frame->width;
        uint8_t r = (uint8_t)reduction;
        for (int x = 0; x < width; x++) out[x] = (uint8_t)(in[x] > r ? in[x] - r : 0);
    }
}

static void Enter(PictureRun *run, int stage) {
    run->stage = stage;
    run->started = false;
    run->start = tim_Seconds();
}

// Whole steps of the stage so far at `factor` steps a second.
static int Elapsed(const PictureRun *run, double factor) { return num_Trunc((tim_Seconds() - run->start) * factor); }

void pic_Begin(PictureRun *run, int mode, const IndexedImage *picture, IndexedImage *frame, const Palette *palette) {
    *run = PictureRun{};
    run->mode = mode;
    run->picture = picture;
    run->frame = frame;
    run->palette = palette;
    Enter(run, mode == 1 ? STAGE_REVEAL : STAGE_COVER);
    // The reveal starts with the middle dark, the cover with the whole picture.
    run->upper = mode == 1 ? PIC_START : 0;
    run->lower = mode == 1 ? 0 : PIC_START;
    run->paletteDue = mode == 1;
}

void pic_Seek(PictureRun *run, double seconds) {
    if (seconds < 0) seconds = 0;
    double sweep = (double)PIC_START / PIC_ROWS_PER_SECOND;
    int stage = run->mode == 0 ? STAGE_COVER : seconds < sweep ? STAGE_REVEAL
                                           : seconds < sweep + PIC_HOLD_SECONDS ? STAGE_HOLD : STAGE_FADE;
    double into = stage == STAGE_HOLD ? seconds - sweep : stage == STAGE_FADE ? seconds - sweep - PIC_HOLD_SECONDS : seconds;
    Enter(run, stage);
    run->start -= into;
    int rows = num_Trunc(into * PIC_ROWS_PER_SECOND);
    run->upper = stage == STAGE_COVER ? rows : PIC_START - rows;
    run->lower = stage == STAGE_COVER ? PIC_START - rows : rows;
    // Past the reveal the picture stands whole (but for the lower band's last rows).
    if (stage == STAGE_HOLD || stage == STAGE_FADE) pic_Dim(run->picture, run->frame, 0, PIC_START);
    run->paletteDue = true;
}

PicStep pic_Step(PictureRun *run) {
    // Each stage draws its first frame whatever the clock says, then ends on the first step
    // whose limits (worked out before the last frame) have passed.
    if (run->stage == STAGE_REVEAL) {
        if (!run->started || run->upper > 0) {
            pic_Dim(run->picture, run->frame, run->upper, run->lower);
            run->lower = Elapsed(run, PIC_ROWS_PER_SECOND);
            run->upper = PIC_START - Elapsed(run, PIC_ROWS_PER_SECOND);
            gfx_Show(run->frame, run->palette, run->paletteDue, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
            run->started = true;
            run->paletteDue = false;
            return PIC_FRAME;
        }
        Enter(run, STAGE_HOLD);
    }
    if (run->stage == STAGE_HOLD) {
        if (run->paletteDue) {  // come here by a seek: the held picture is shown once
            gfx_Show(run->frame, run->palette, 1, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
            run->paletteDue = false;
            return PIC_FRAME;
        }
        // Nothing new to show, but the loop goes on reading keys: Escape ends the hold at once.
        run->holdLeft = PIC_HOLD_SECONDS - (tim_Seconds() - run->start);
        if (run->holdLeft > 0) return PIC_HOLD;
        Enter(run, STAGE_FADE);
    }
    if (run->stage == STAGE_FADE) {
        if (!run->started || run->level > PIC_BLACK) {
            run->level = -Elapsed(run, PIC_FADE_STEPS);
            gfx_Show(run->frame, run->palette, 1, run->level, SCREEN_WIDTH, SCREEN_HEIGHT);
            run->started = true;
            run->paletteDue = false;
            return PIC_FRAME;
        }
        run->stage = STAGE_DONE;
    }
    if (run->stage == STAGE_COVER) {
        if (!run->started || run->lower > 0) {
            pic_Dim(run->picture, run->frame, run->upper, run->lower);
            run->lower = PIC_START - Elapsed(run, PIC_ROWS_PER_SECOND);
            run->upper = Elapsed(run, PIC_ROWS_PER_SECOND);
            // The cover shows in the colours on the display, but after a seek in its own.
            gfx_Show(run->frame, run->palette, run->paletteDue, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
            run->started = true;
            run->paletteDue = false;
            return PIC_FRAME;
        }
        run->stage = STAGE_DONE;
    }
    return PIC_DONE;
}
