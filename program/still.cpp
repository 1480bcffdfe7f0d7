#include "program/still.h"

#include <cstring>

#include "base/screen_keys.h"
#include "platform/process.h"
#include "program/demo.h"
#include "program/virtual_run.h"
#include "video/screen.h"

namespace {

// Keeps the frame on screen until the one at the time asked has been seen, then ends the run
// with Escape at its next key read.
class StillWatcher : public VirtualWatcher {
public:
    void Reset(double seconds) {
        at = seconds;
        taken = false;
    }
    void Frame(double seconds, const uint8_t *screen, const uint8_t *palette) override {
        if (taken) return;
        memcpy(pixels, screen, sizeof pixels);
        memcpy(rgb, palette, sizeof rgb);
        taken = seconds >= at;
    }
    int Key(double) override { return taken ? KEY_ESCAPE : 0; }

    double at = 0;
    bool taken = false;
    uint8_t pixels[SCREEN_WIDTH * SCREEN_HEIGHT] = {};
    uint8_t rgb[768] = {};
};

}  // namespace

int still_Show(double seconds) {
    static StillWatcher watcher;  // 300 KB: kept off the stack
    watcher.Reset(seconds);
    vrt_Begin(STILL_FPS, VRT_MUSIC_HEADER, &watcher);
    int code = demo_Run();
    vrt_End();
    // The display palette as it was is a level-0 palette: gfx_Show gives it to the display as is.
    IndexedImage *frame = img_Create(SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!frame) return SYS_END_START_FAILED;
    memcpy(frame->pixels, watcher.pixels, sizeof watcher.pixels);
    Palette palette;
    memcpy(palette.rgb, watcher.rgb, sizeof palette.rgb);
    gfx_Init(0, SCREEN_WIDTH, SCREEN_HEIGHT);
    gfx_Show(frame, &palette, 1, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    gfx_Present();
    gfx_Exit();
    img_Destroy(frame);
    return code;
}
