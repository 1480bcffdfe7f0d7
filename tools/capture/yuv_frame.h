// A 640 x 480 frame of palette indices as planar YUV for the video encoder: BT.601 colours in
// the limited range (Y 16..235, U and V 16..240), the picture scaled up by a whole factor with
// every pixel repeated, chroma at full resolution (4:4:4) or at half in both directions
// (4:2:0). At factor 2 with 4:2:0 every source pixel keeps a chroma sample of its own, so the
// sharp colour edges of palette art come through the common 4:2:0 format unblurred.
#pragma once
#include <cstddef>
#include <cstdint>

struct YuvLayout {
    int scale;      // 1 or 2
    bool fullChroma;  // 4:4:4 rather than 4:2:0
};

// Bytes of one frame in the layout (Y plane, then U, then V).
size_t yuv_FrameBytes(YuvLayout layout);
// Width and height of the frame the layout makes.
int yuv_Width(YuvLayout layout);
int yuv_Height(YuvLayout layout);

// Converts the frame through the palette (256 entries of 0..63 components) into out, which
// holds yuv_FrameBytes(layout) bytes.
void yuv_Convert(const uint8_t *indices, const uint8_t *palette768, YuvLayout layout, uint8_t *out);
