// The 3D intro's assets: three 256 x 256 textures, the palette and the 3D Studio scene that
// draws into the demo's 640 x 480 frame, read from their fixed places in the archive.
#pragma once
#include <string>

#include "base/image.h"

struct R3dRenderer;

struct DemoIntro {
    IndexedImage *textures[3];  // tb, tm, tf
    Palette *palette;
    R3dRenderer *renderer;  // the 3D scene and its frame's buffers; nullptr when it is not loaded
};

// Reads the textures, the 3D scene (drawing into frame) and the palette, in that order. ""
// on success, else the message for the user ("Can't load 01/tb.png!"); what was read stays in
// *intro either way, for intro_Free.
std::string intro_Load(DemoIntro *intro, IndexedImage *frame);
void intro_Free(DemoIntro *intro);

// Draws the scene `seconds` into the intro over what the frame holds (nothing when the scene
// did not load).
void intro_Draw(const DemoIntro *intro, double seconds);
