// What the display layer (video/screen.h) draws into and over: a screen (a display backend, or
// a stand-in for runs without a window) and a tool's panels over the shown frame.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/image.h"

// Where the screen goes: a display backend, or a stand-in for runs without a window (tests,
// capture). When a stand-in is set, palette writes and screen copies go to it and gfx_Init
// opens nothing.
struct GfxSink {
    virtual ~GfxSink() {}
    // Starts what the backend needs before Open (a library, the connection to the display);
    // 1 on success, else 0 with the message for the user in why.
    virtual int Start(char * /*why*/, size_t /*whySize*/) { return 1; }
    // Opens the screen: 1 windowed, 2 full screen, 0 when nothing could be opened (the reason
    // in why). Stand-ins open nothing.
    virtual int Open(int /*fullScreen*/, int /*width*/, int /*height*/, const char * /*title*/,
                     char * /*why*/, size_t /*whySize*/) {
        return 1;
    }
    virtual void Close() {}
    virtual void WritePalette(const uint8_t *rgb768) = 0;
    // Copies the image rectangle to (x, y) of the screen; shown at the next Present.
    virtual void Copy(const IndexedImage *image, int x, int y, int width, int height) = 0;
    // Shows the screen as the copies left it, paced like a frame. A stand-in that keeps its own
    // time (capture) moves it on by one frame here.
    virtual void Present() {}
    // The next key press: a character code, a VKEY_ code (with VKEY_SHIFT), or 0 for none.
    virtual int ReadKey() { return 0; }
    virtual void SetTitle(const char * /*title*/) {}
    // Nothing new to show: handle the desktop's requests (repaint, resize, close).
    virtual void Idle() {}
    // The program waits, showing nothing new, for up to `seconds` (a picture held still). By
    // default: Idle, then a sleep of at most 10 ms, so the desktop and the close button are
    // answered quickly; the caller loops on its clock. A stand-in that keeps its own time
    // (capture) moves it on here instead.
    virtual void Wait(double seconds);
    // Shows the last frame again (gfx_Redraw), paced like a frame; false when it cannot.
    virtual bool Redraw() { return false; }
};
// Panels a tool draws over the shown frame at the window's own resolution (the live tool's
// workbench). The frame is never drawn into, so what capture and the program show is unchanged.
// Only a backend with a window of its own (SDL) shows one. The native handles are passed as
// void * so that this header stays free of the display library: for SDL, SDL_Window * and
// SDL_Renderer *, and the events are SDL_Event *.
struct GfxOverlay {
    virtual ~GfxOverlay() {}
    // The window and its renderer exist (after gfx_Init), or are about to go (gfx_Exit).
    virtual void Attach(void *window, void *renderer) = 0;
    virtual void Detach() = 0;
    // Every event the window receives, before the backend: true when the overlay took it (a
    // key typed into a panel does not reach the scene). The close request always goes on.
    virtual bool Event(const void *event) = 0;
    // Draws over the frame, just before the window shows it (in gfx_Present or gfx_Redraw,
    // between frames: never inside a scene's work).
    virtual void Draw() = 0;
};

// Sleeps for `seconds`, but at most 10 ms: a wait made of such slices answers the desktop
// (a repaint, the close button) between them.
void gfx_SleepSlice(double seconds);
