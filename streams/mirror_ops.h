// The Mirror's symmetric copies of a half- or quarter-size picture into a full-size image.
//
// in and tex are addressed as rows of the requested width w (tex as rows of the size its level
// asks for), exactly as the levels are defined; bytes the definitions would take from beyond
// tex's block, or put beyond in's block, are skipped, so the in pixels concerned keep their
// content.
#pragma once
#include <cstddef>
#include <cstdint>

enum { MIR_LEVELS = 4 };

// Size of the tex image level asks for at w x h. 0 for a level outside 0..3.
int mir_TexSize(int level, int w, int h, int *texWidth, int *texHeight);

// Writes level's result into in (inSize bytes) from tex (texSize bytes). 0 for an unknown
// level, else 1.
int mir_Apply(int level, uint8_t *in, size_t inSize, const uint8_t *tex, size_t texSize, int w, int h);
