// The demo's screen and keys, shared by every layer: the one size of the picture the engine
// draws, and the codes of the keys that have no character of their own.
#pragma once

// The picture: 640 x 480 pixels of 256 colours, whatever the window or the video around it.
enum { SCREEN_WIDTH = 640, SCREEN_HEIGHT = 480 };

// Keys with a character code come as that code (0..255): Escape is 27, the scene keys their
// characters. Keys without one come as a VKEY_ code, plus VKEY_SHIFT when shift was held.
enum { KEY_ESCAPE = 27, KEY_DELETE = 127 };
enum {
    VKEY_LEFT = 0x100, VKEY_RIGHT, VKEY_UP, VKEY_DOWN, VKEY_HOME, VKEY_END, VKEY_PAGE_UP, VKEY_PAGE_DOWN,
    VKEY_F1, VKEY_F2, VKEY_F3, VKEY_F4, VKEY_F5, VKEY_F6, VKEY_F7, VKEY_F8, VKEY_F9, VKEY_F10, VKEY_F12,
    VKEY_SHIFT = 0x1000,
};
