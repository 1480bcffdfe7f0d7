// The display backends behind the gfx_* functions (video/screen.cpp chooses one).
#pragma once
#include "video/sink.h"

// The display library's own 8-bit screen, window or full-screen mode (builds with BRUM_ALLEGRO).
GfxSink *gfx_AllegroDisplay(void);
// A true-colour window or the desktop's full screen, scaled with 4:3 kept and paced.
GfxSink *gfx_SdlDisplay(void);
// The browser page's canvas (the WebAssembly build's only display).
GfxSink *gfx_WebDisplay(void);
