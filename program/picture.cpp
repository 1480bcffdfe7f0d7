#include "program/picture.h"

#include "base/number.h"
#include "base/state.h"
#include "video/screen.h"

enum { PIC_BAND_BORDER = 230, PIC_START = 460, PIC_ROWS_PER_SECOND = 50, PIC_FADE_STEPS = 20, PIC_BLACK = -64 };
static const double PIC_HOLD_SECONDS = 4.0;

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

static int Elapsed(double factor) { return num_Trunc(tim_SceneTime() * factor); }

static int Reveal(const IndexedImage *picture, IndexedImage *frame, const Palette *palette) {
    int upper = PIC_START, lower = 0, first = 1;
    do {
        pic_Dim(picture, frame, upper, lower);
        lower = Elapsed(PIC_ROWS_PER_SECOND);
        upper = PIC_START - Elapsed(PIC_ROWS_PER_SECOND);
        gfx_Show(frame, palette, first, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        first = 0;
        if (key_Read() == KEY_ESCAPE) return 0;
    } while (upper > 0);
    sceneStart = tim_Seconds();
    // The hold shows nothing new, but Escape still ends it at once.
    for (double left; (left = PIC_HOLD_SECONDS - tim_SceneTime()) > 0;) {
        gfx_Wait(left);
        if (key_Read() == KEY_ESCAPE) return 0;
    }
    sceneStart = tim_Seconds();
    int level;
    do {
        level = -Elapsed(PIC_FADE_STEPS);
        gfx_Show(frame, palette, 1, level, SCREEN_WIDTH, SCREEN_HEIGHT);
        if (key_Read() == KEY_ESCAPE) return 0;
    } while (level > PIC_BLACK);
    return 1;
}

static int Cover(const IndexedImage *picture, IndexedImage *frame, const Palette *palette) {
    int lower = PIC_START, upper = 0;
    do {
        pic_Dim(picture, frame, upper, lower);
        lower = PIC_START - Elapsed(PIC_ROWS_PER_SECOND);
        upper = Elapsed(PIC_ROWS_PER_SECOND);
        gfx_Show(frame, palette, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        if (key_Read() == KEY_ESCAPE) return 0;
    } while (lower > 0);
    return 1;
}

int pic_Show(int mode, const IndexedImage *picture, IndexedImage *frame, const Palette *palette) {
    sceneSpeed = 1.0;
    sceneStart = tim_Seconds();
    return mode == 1 ? Reveal(picture, frame, palette) : Cover(picture, frame, palette);
}
