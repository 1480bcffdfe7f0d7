// The screen as a true-colour SDL window: the 640 x 480 8-bit frame persists between frames
// (callers draw parts of it); each shown frame is looked up through the display palette into a
// streaming texture and presented scaled with 4:3 kept, black bars around it.
//
// Window: 640 x 480 times the largest whole factor that fits in 90 % of the desktop (and in its
// usable area), resizable. Full screen: the desktop's own resolution, no mode switch, no mouse
// cursor; F11 or Alt+Enter toggles it. Whole factors are drawn nearest-neighbour; other sizes
// go nearest to the largest whole factor that fits, then linear to the final size, so pixels
// stay sharp. Frames are paced by the vsync, or by a sleep to the refresh rate where the vsync
// does not wait; BRUMTOLIN_VSYNC=0 draws unpaced.
#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/clock.h"
#include "video/display.h"
#include "video/screen.h"
#include "video/frame_convert.h"
#include "video/frame_pacer.h"

namespace {

enum { KEY_QUEUE = 64, DEFAULT_REFRESH = 60 };
const double DESKTOP_SHARE = 0.9;

// The largest whole factor k >= 1 with 640k x 480k inside 90 % of the desktop and inside its
// usable area (without panels).
int WindowFactor(int displayIndex) {
    SDL_Rect full, usable;
    if (SDL_GetDisplayBounds(displayIndex, &full) != 0) return 1;
    if (SDL_GetDisplayUsableBounds(displayIndex, &usable) != 0) usable = full;
    int w = (int)(full.w * DESKTOP_SHARE), h = (int)(full.h * DESKTOP_SHARE);
    if (usable.w < w) w = usable.w;
    if (usable.h < h) h = usable.h;
    int k = w / SCREEN_WIDTH < h / SCREEN_HEIGHT ? w / SCREEN_WIDTH : h / SCREEN_HEIGHT;
    return k < 1 ? 1 : k;
}

// True for an OpenGL renderer whose driver rasterises on the processor (Mesa's llvmpipe,
// softpipe and swrast).
bool DrawsInSoftware(SDL_Renderer *renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || strncmp(info.name, "opengl", 6) != 0) return false;
    typedef const unsigned char *(*GetString)(unsigned int);
    GetString getString = (GetString)SDL_GL_GetProcAddress("glGetString");
    const unsigned char *name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name) return false;
    for (const char *soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (strstr((const char *)name, soft)) return true;
    return false;
}

// The largest 4:3 rectangle centred in an output of w x h pixels.
SDL_Rect FitFourByThree(int w, int h) {
    SDL_Rect r;
    if ((long long)w * 3 > (long long)h * 4) {
        r.h = h;
        r.w = h * 4 / 3;
    } else {
        r.w = w;
        r.h = w * 3 / 4;
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

// The next code point of UTF-8 text; p moves past it.
int DecodeUtf8(const char *&p) {
    unsigned char c = (unsigned char)*p++;
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    int code = c & (0x3F >> extra);
    for (int i = 0; i < extra && (*p & 0xC0) == 0x80; i++) code = code << 6 | (*p++ & 0x3F);
    return code;
}

// Whether a window manager looks after the window: on X11, one that announces itself on the
// root window (_NET_SUPPORTING_WM_CHECK); elsewhere always. Without one nobody answers SDL's
// full-screen requests: SDL waits 100 ms for an answer at every toggle, and its idea of the
// window's size parts from the window's real one.
bool WindowManagerRuns(SDL_Window *window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display *display = info.info.x11.display;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool announced = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data) == Success &&
                     type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return announced;
#else
    (void)window;
    return true;
#endif
}

enum { VIDEO_TRIES = 3, VIDEO_RETRY_MS = 100 };

// Starts SDL's video on a real display. Where the desktop's display cannot be reached SDL falls
// back to its offscreen driver and would play the whole demo unseen: that driver and the dummy
// one are taken only when SDL_VIDEODRIVER asks for them. A display that refuses a connection
// now and then (a busy X server) is asked again a few times. 1, or 0 with the message in why.
int StartVideo(char *why, size_t whySize) {
    const char *asked = getenv("SDL_VIDEODRIVER");
    for (int attempt = 1;; attempt++) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            snprintf(why, whySize, "Can't open the display: %s", SDL_GetError());
            return 0;
        }
        const char *driver = SDL_GetCurrentVideoDriver();
        bool unseen = driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
        if (!unseen || (asked && *asked)) return 1;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (attempt == VIDEO_TRIES) break;
        SDL_Delay(VIDEO_RETRY_MS);
    }
    const char *x11 = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
    if (x11 && *x11)
        snprintf(why, whySize, "Can't open the display '%s'!", x11);
    else if (wayland && *wayland)
        snprintf(why, whySize, "Can't open the display '%s'!", wayland);
    else
        snprintf(why, whySize, "Can't open the display: neither DISPLAY nor WAYLAND_DISPLAY is set!");
    return 0;
}

class SdlDisplay : public GfxSink {
public:
    // Connects to the display (the window is made by Open, after loading), so that a display
    // that cannot be reached is said before the loading. The connection stays for Open: the
    // X11 driver, closed and opened again at once, now and then fails to connect.
    int Start(char *why, size_t whySize) override {
        if (videoStarted) return 1;
        if (!StartVideo(why, whySize)) return 0;
        videoStarted = true;
        return 1;
    }

    int Open(int fullScreen, int width, int height, const char *title, char *why, size_t whySize) override {
        if (width != SCREEN_WIDTH || height != SCREEN_HEIGHT) {
            snprintf(why, whySize, "only %dx%d is shown", SCREEN_WIDTH, SCREEN_HEIGHT);
            return 0;
        }
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        if (!Start(why, whySize)) return 0;
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        SDL_Rect place = WindowPlace();
        const char *vsyncSetting = getenv("BRUMTOLIN_VSYNC");
        bool vsync = !(vsyncSetting && strcmp(vsyncSetting, "0") == 0);
        Uint32 rendererFlags = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
        // Hidden until the renderer is settled: the window may have to be made again.
        flags |= SDL_WINDOW_HIDDEN;
        if (!MakeWindow(title, place, flags)) return Fail(why, whySize);
        renderer = SDL_CreateRenderer(window, -1, rendererFlags | SDL_RENDERER_ACCELERATED);
        if (renderer && DrawsInSoftware(renderer)) {
            // An OpenGL that rasterises on the processor (a virtual X server, no driver) spends
            // more on one frame than SDL's own renderer copying straight to the X server.
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (!MakeWindow(title, place, flags)) return Fail(why, whySize);
        }
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, rendererFlags | SDL_RENDERER_SOFTWARE);
        if (!renderer) return Fail(why, whySize);
        managed = WindowManagerRuns(window);
        isFullScreen = false;
        if (fullScreen) SetFullScreen(true);  // still hidden: nothing to wait for
        SDL_ShowWindow(window);
        frameTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         SCREEN_WIDTH, SCREEN_HEIGHT);
        if (!frameTexture) return Fail(why, whySize);
        SDL_SetTextureScaleMode(frameTexture, SDL_ScaleModeNearest);

        SDL_RendererInfo info;
        bool rendererWaits = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
        pacer.Begin(!vsync ? PACE_NONE : rendererWaits ? PACE_VSYNC : PACE_SLEEP, RefreshPeriod());

        SDL_StartTextInput();
        memset(frame, 0, sizeof frame);
        for (uint32_t &entry : table) entry = 0xFF000000u;  // opaque black until a palette comes
        keyCount = keyFirst = 0;
        if (GfxOverlay *overlay = gfx_Overlay()) overlay->Attach(window, renderer);
        Paint();
        return isFullScreen ? 2 : 1;
    }

    void Close() override {
        const char *stats = getenv("BRUMTOLIN_STATS");
        if (renderer && stats && strcmp(stats, "1") == 0) {
            SDL_RendererInfo info;
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(renderer, &w, &h);
            static const char *const paced[] = {"unpaced", "vsync", "sleep to the refresh rate"};
            fprintf(stderr, "display: sdl, renderer %s, %dx%d%s, %s\n",
                    SDL_GetRendererInfo(renderer, &info) == 0 ? info.name : "?", w, h,
                    isFullScreen ? " full screen" : "", paced[pacer.Mode()]);
        }
        if (GfxOverlay *overlay = gfx_Overlay())
            if (renderer) overlay->Detach();
        if (scaledTexture) SDL_DestroyTexture(scaledTexture);
        if (frameTexture) SDL_DestroyTexture(frameTexture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) {
            SDL_ShowCursor(SDL_ENABLE);
            SDL_DestroyWindow(window);
        }
        scaledTexture = frameTexture = nullptr;
        renderer = nullptr;
        window = nullptr;
        scaledFactor = 0;
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted = false;
    }

    void WritePalette(const uint8_t *rgb768) override { cvt_Table(rgb768, table); }

    void Copy(const IndexedImage *image, int x, int y, int width, int height) override {
        gfx_CopyToScreen(image, x, y, width, height, frame, SCREEN_WIDTH, SCREEN_HEIGHT);
    }

    void Present() override { (void)Redraw(); }

    bool Redraw() override {
        Events();
        Paint();
        int64_t until = pacer.AfterPresent(clk_Counter());
        if (until) clk_SleepUntil(until);
        return true;
    }

    int ReadKey() override {
        Events();
        if (keyCount == 0) return 0;
        int key = keys[keyFirst];
        keyFirst = (keyFirst + 1) % KEY_QUEUE;
        keyCount--;
        return key;
    }

    void SetTitle(const char *title) override {
        if (window) SDL_SetWindowTitle(window, title);
    }

    void Idle() override {
        Events();
        if (repaint) Paint();
    }

private:
    int Fail(char *why, size_t whySize) {
        snprintf(why, whySize, "%s", SDL_GetError());
        Close();
        return 0;
    }

    bool MakeWindow(const char *title, const SDL_Rect &place, Uint32 flags) {
        if (window) SDL_DestroyWindow(window);
        window = SDL_CreateWindow(title, place.x, place.y, place.w, place.h, flags);
        if (window) SDL_SetWindowMinimumSize(window, SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2);
        return window != nullptr;
    }

    int64_t RefreshPeriod() {
        SDL_DisplayMode mode;
        int hz = DEFAULT_REFRESH;
        if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
        return clk_Frequency() / hz;
    }

    void PushKey(int key) {
        if (keyCount == KEY_QUEUE) return;  // a full queue drops the newest press
        keys[(keyFirst + keyCount) % KEY_QUEUE] = key;
        keyCount++;
    }

    // The window's size and place on the desktop: a whole multiple of the frame, centred.
    SDL_Rect WindowPlace() {
        int k = WindowFactor(0);
        return SDL_Rect{(int)SDL_WINDOWPOS_CENTERED, (int)SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH * k, SCREEN_HEIGHT * k};
    }

    // Full screen at the desktop's resolution, or the window back at its place. With a window
    // manager, by its full-screen state; without one, the window itself is made borderless and
    // as large as the desktop, which is all the state would do there, without SDL's wait.
    void SetFullScreen(bool on) {
        isFullScreen = on;
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) bounds = WindowPlace();
        SDL_Rect place = on ? bounds : WindowPlace();
        if (managed) {
            SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            if (!on) {
                SDL_SetWindowSize(window, place.w, place.h);
                SDL_SetWindowPosition(window, place.x, place.y);
            }
        } else {
            SDL_SetWindowBordered(window, on ? SDL_FALSE : SDL_TRUE);
            SDL_SetWindowSize(window, place.w, place.h);  // the size first: centring needs it
            SDL_SetWindowPosition(window, place.x, place.y);
            if (on) SDL_RaiseWindow(window);
        }
        SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
        repaint = true;
    }

    void ToggleFullScreen() { SetFullScreen(!isFullScreen); }

    // Keys without text give the control codes the keyboard reader gives; printable keys come
    // as text (with shift and the keyboard layout applied).
    void KeyDown(const SDL_KeyboardEvent &key) {
        SDL_Keycode sym = key.keysym.sym;
        Uint16 mod = key.keysym.mod;
        bool alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL;
        if (sym == SDLK_F11 || ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && alt)) {
            if (!key.repeat) ToggleFullScreen();
            return;
        }
        switch (sym) {
        case SDLK_ESCAPE: PushKey(KEY_ESCAPE); return;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: PushKey(13); return;
        case SDLK_BACKSPACE: PushKey(8); return;
        case SDLK_TAB: PushKey(9); return;
        case SDLK_DELETE: PushKey(KEY_DELETE); return;
        default: break;
        }
        if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) {
            PushKey(sym - SDLK_a + 1);
            return;
        }
        static const struct { SDL_Keycode sym; int key; } named[] = {
            {SDLK_LEFT, VKEY_LEFT}, {SDLK_RIGHT, VKEY_RIGHT}, {SDLK_UP, VKEY_UP}, {SDLK_DOWN, VKEY_DOWN},
            {SDLK_HOME, VKEY_HOME}, {SDLK_END, VKEY_END}, {SDLK_PAGEUP, VKEY_PAGE_UP},
            {SDLK_PAGEDOWN, VKEY_PAGE_DOWN}, {SDLK_F1, VKEY_F1}, {SDLK_F2, VKEY_F2}, {SDLK_F3, VKEY_F3},
            {SDLK_F4, VKEY_F4}, {SDLK_F5, VKEY_F5}, {SDLK_F6, VKEY_F6}, {SDLK_F7, VKEY_F7},
            {SDLK_F8, VKEY_F8}, {SDLK_F9, VKEY_F9}, {SDLK_F10, VKEY_F10}, {SDLK_F12, VKEY_F12},
        };
        for (const auto &n : named)
            if (n.sym == sym) PushKey(n.key | (mod & KMOD_SHIFT ? VKEY_SHIFT : 0));
    }

    void Events() {
        SDL_Event e;
        GfxOverlay *overlay = gfx_Overlay();
        while (SDL_PollEvent(&e)) {
            if (overlay && e.type != SDL_QUIT && overlay->Event(&e)) continue;
            switch (e.type) {
            case SDL_QUIT: gfx_AskClose(); break;
            case SDL_KEYDOWN: KeyDown(e.key); break;
            case SDL_TEXTINPUT:
                for (const char *p = e.text.text; *p;) {
                    int code = DecodeUtf8(p);
                    if (code >= 32 && code <= 255 && code != KEY_DELETE) PushKey(code);
                }
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED)
                    repaint = true;
                break;
            default: break;
            }
        }
    }

    void Paint() {
        void *pixels;
        int pitch;
        if (SDL_LockTexture(frameTexture, nullptr, &pixels, &pitch) == 0) {
            cvt_Frame(frame, SCREEN_WIDTH, SCREEN_HEIGHT, table, pixels, (size_t)pitch);
            SDL_UnlockTexture(frameTexture);
        }
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer, &outW, &outH);
        SDL_Rect target = FitFourByThree(outW, outH);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        int k = target.w / SCREEN_WIDTH;
        if (k >= 1 && (target.w != SCREEN_WIDTH * k || target.h != SCREEN_HEIGHT * k) && Scaled(k)) {
            SDL_SetTextureScaleMode(frameTexture, SDL_ScaleModeNearest);
            SDL_SetRenderTarget(renderer, scaledTexture);
            SDL_RenderCopy(renderer, frameTexture, nullptr, nullptr);
            SDL_SetRenderTarget(renderer, nullptr);
            SDL_RenderCopy(renderer, scaledTexture, nullptr, &target);
        } else {
            SDL_SetTextureScaleMode(frameTexture, k >= 1 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
            SDL_RenderCopy(renderer, frameTexture, nullptr, &target);
        }
        if (GfxOverlay *overlay = gfx_Overlay()) overlay->Draw();
        SDL_RenderPresent(renderer);
        repaint = false;
    }

    // The intermediate picture at a whole factor k, made again only when k changes.
    bool Scaled(int k) {
        if (scaledFactor == k && scaledTexture) return true;
        if (scaledTexture) SDL_DestroyTexture(scaledTexture);
        scaledTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                          SCREEN_WIDTH * k, SCREEN_HEIGHT * k);
        scaledFactor = scaledTexture ? k : 0;
        if (scaledTexture) SDL_SetTextureScaleMode(scaledTexture, SDL_ScaleModeLinear);
        return scaledTexture != nullptr;
    }

    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *frameTexture = nullptr;
    SDL_Texture *scaledTexture = nullptr;
    int scaledFactor = 0;
    bool videoStarted = false;
    bool isFullScreen = false;
    bool managed = true;  // a window manager answers full-screen requests
    bool repaint = false;
    FramePacer pacer;
    uint8_t frame[SCREEN_WIDTH * SCREEN_HEIGHT];
    uint32_t table[256];
    int keys[KEY_QUEUE];
    int keyFirst = 0, keyCount = 0;
};

}  // namespace

GfxSink *gfx_SdlDisplay(void) {
    static SdlDisplay display;
    return &display;
}
