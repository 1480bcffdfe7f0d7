// The browser's display: the 640 x 480 frame drawn into the page's canvas through the display
// palette, one frame per animation frame of the browser. Presenting a frame waits for the next
// animation frame (the program's loops run under Asyncify, so the page lives on meanwhile);
// that wait is the pacing, at the display's own rate. The page scales the canvas with CSS
// (4:3 kept, pixels sharp) and goes full screen; keys come from its key events with the
// keyboard reader's codes (see web/page.js).
//
// The program comes back from that wait through callUserCallback, the runtime's own way into
// the program from a page event: an exit() inside it (Escape, the music's end, an error) ends
// the run there, its ExitStatus taken by the runtime. Resumed from a bare promise instead
// (EM_ASYNC_JS), the exit's ExitStatus would fly out of the promise as a page error.
//
// With BRUMTOLIN_STATS=1 the page also times each counted frame's work: from the program's
// resumption after an animation frame to its next frame shown, the wait left out.
#include <emscripten.h>

#include <cstring>

#include "video/display.h"
#include "video/screen.h"
#include "video/frame_convert.h"
#include "video/stats.h"

EM_JS(void, web_OpenCanvas, (int width, int height, int fullScreen), { BrumPage.open(width, height, fullScreen); });
EM_JS(void, web_DrawFrame, (const uint32_t *rgba, int width, int height),
      { BrumPage.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });
// An Asyncify import (CMakeLists.txt lists it): the program sleeps until the page wakes it.
EM_JS(void, web_NextFrame, (int counted), {
    Asyncify.handleSleep((wakeUp) => { BrumPage.nextFrame(counted).then(() => callUserCallback(wakeUp)); });
});
EM_JS(int, web_ReadKey, (), { return BrumPage.readKey(); });
EM_JS(void, web_SetTitle, (const char *title), { BrumPage.setTitle(UTF8ToString(title)); });
EM_JS(void, web_CloseCanvas, (), { BrumPage.close(); });

namespace {

class WebDisplay : public GfxSink {
public:
    int Open(int fullScreen, int, int, const char *title, char *, size_t) override {
        memset(frame, 0, sizeof frame);
        web_SetTitle(title);
        web_OpenCanvas(SCREEN_WIDTH, SCREEN_HEIGHT, fullScreen);
        return fullScreen ? 2 : 1;
    }
    void Close() override { web_CloseCanvas(); }
    void WritePalette(const uint8_t *rgb768) override { cvt_TableRgba(rgb768, table); }
    void Copy(const IndexedImage *image, int x, int y, int width, int height) override {
        gfx_CopyToScreen(image, x, y, width, height, frame, SCREEN_WIDTH, SCREEN_HEIGHT);
    }
    void Present() override {
        cvt_Row(frame, SCREEN_WIDTH * SCREEN_HEIGHT, table, rgba);
        web_DrawFrame(rgba, SCREEN_WIDTH, SCREEN_HEIGHT);
        web_NextFrame(sta_Counting());
    }
    int ReadKey() override { return web_ReadKey(); }
    void SetTitle(const char *title) override { web_SetTitle(title); }

private:
    uint8_t frame[SCREEN_WIDTH * SCREEN_HEIGHT];
    uint32_t table[256] = {};
    uint32_t rgba[SCREEN_WIDTH * SCREEN_HEIGHT];
};

}  // namespace

GfxSink *gfx_WebDisplay(void) {
    static WebDisplay display;
    return &display;
}
