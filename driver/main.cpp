// The demo program. Until the sequencer lands it shows a test pattern with a palette fade and
// ends on Escape or the window's close button.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "driver/image.h"
#include "driver/screen.h"
#include "driver/state.h"
#include "platform/dialog.h"
#include "platform/process.h"

static void CloseHook(void) { sys_Kill(0); }

static int AskFullScreen(void) {
    const char *setting = getenv("BRUMTOLIN_FULLSCREEN");
    if (setting && *setting) return strcmp(setting, "0") != 0;
    return sys_AskYesNo("Fullscreen?\n", "Fullscreen");
}

int main() {
    int fullScreen = AskFullScreen();
    gfx_Start();
    IndexedImage *frame = img_Create(640, 480);
    Palette palette;
    for (int i = 0; i < 256; i++) {
        palette.rgb[i * 3] = (uint8_t)(i < 128 ? i / 2 : 63);
        palette.rgb[i * 3 + 1] = (uint8_t)(i / 4);
        palette.rgb[i * 3 + 2] = (uint8_t)(i < 128 ? 63 - i / 4 : 63 - (255 - i) / 4);
    }
    gfx_SetWindowTitle("Brumtolin / Gralk");
    gfx_SetCloseHook(CloseHook);
    gfx_Init(fullScreen, 640, 480);
    tim_Start();
    sceneStart = tim_Seconds();
    for (;;) {
        double t = tim_SceneTime();
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                frame->pixels[y * 640 + x] = (uint8_t)(x / 3 + y / 2 + (int)(t * 60.0));
        int level = t < 3.2 ? -64 + (int)(t * 20.0) : 0;
        gfx_Show(frame, &palette, level < 0 || t < 3.5, level, 640, 480);
        if (key_Read() == 27) break;
    }
    gfx_Exit();
    return 0;
}
