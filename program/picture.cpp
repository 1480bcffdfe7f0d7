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
}

PicStep pic_Step(PictureRun *run) {
    // Each stage draws its first frame whatever the clock says, then ends on the first step
    // whose limits (worked out before the last frame) have passed.
    if (run->stage == STAGE_REVEAL) {
        if (!run->started || run->upper > 0) {
            pic_Dim(run->picture, run->frame, run->upper, run->lower);
            run->lower = Elapsed(run, PIC_ROWS_PER_SECOND);
            run->upper = PIC_START - Elapsed(run, PIC_ROWS_PER_SECOND);
            gfx_Show(run->frame, run->palette, !run->started, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
            run->started = true;
            return PIC_FRAME;
        }
        Enter(run, STAGE_HOLD);
    }
    if (run->stage == STAGE_HOLD) {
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
            return PIC_FRAME;
        }
        run->stage = STAGE_DONE;
    }
    if (run->stage == STAGE_COVER) {
        if (!run->started || run->lower > 0) {
            pic_Dim(run->picture, run->frame, run->upper, run->lower);
            run->lower = PIC_START - Elapsed(run, PIC_ROWS_PER_SECOND);
            run->upper = Elapsed(run, PIC_ROWS_PER_SECOND);
            gfx_Show(run->frame, run->palette, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
            run->started = true;
            return PIC_FRAME;
        }
        run->stage = STAGE_DONE;
    }
    return PIC_DONE;
}
