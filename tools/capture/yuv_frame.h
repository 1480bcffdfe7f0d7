// A 640 x 480 frame of palette indices as planar YUV for the video encoder: colours in the
// limited range (Y 16..235, U and V 16..240) by the BT.601 or the BT.709 matrix, the picture
// scaled up by a whole factor with every pixel repeated, chroma at full resolution (4:4:4) or
// at half in both directions (4:2:0), and optionally centred on a larger black canvas. At an
// even factor with 4:2:0 every source pixel keeps a chroma sample (or a block of them) of its
// own, so the sharp colour edges of palette art come through the common 4:2:0 format unblurred.
#pragma once
#include <cstddef>
#include <cstdint>

// BT.601 for standard definition; BT.709 for HD and UHD, where players assume it.
enum YuvMatrix { YUV_BT601, YUV_BT709 };

struct YuvLayout {
    int scale;        // 1, 2 or 4
    bool fullChroma;  // 4:4:4 rather than 4:2:0
    YuvMatrix matrix = YUV_BT601;
    int canvasWidth = 0, canvasHeight = 0;  // the frame, picture centred; 0: the scaled picture
};

// For video-sharing sites, which blur a 640 x 480 upload: every pixel a 4 x 4 block (2560 x
// 1920) in the middle of a UHD frame (3840 x 2160, offsets 640 and 120). The offsets are even,
// so each source pixel's chroma is a whole 2 x 2 block of the 4:2:0 chroma plane.
const YuvLayout YUV_UPLOAD = {4, false, YUV_BT709, 3840, 2160};

// The largest canvas the converter makes (8K UHD).
const int YUV_MAX_WIDTH = 7680, YUV_MAX_HEIGHT = 4320;

// nullptr when the converter can make the layout; otherwise why not.
const char *yuv_Check(YuvLayout layout);
// Bytes of one frame in the layout (Y plane, then U, then V).
size_t yuv_FrameBytes(YuvLayout layout);
// Width and height of the frame the layout makes, and where the picture starts in it.
int yuv_Width(YuvLayout layout);
int yuv_Height(YuvLayout layout);
int yuv_Left(YuvLayout layout);
int yuv_Top(YuvLayout layout);

// Makes the whole frame black (Y 16, U and V 128). yuv_Convert writes only the picture, so a
// frame buffer filled once keeps its border through every later frame.
void yuv_FillBlack(YuvLayout layout, uint8_t *out);
// Converts the frame through the palette (256 entries of 0..63 components) into the picture
// area of out, which holds yuv_FrameBytes(layout) bytes. The layout must pass yuv_Check.
void yuv_Convert(const uint8_t *indices, const uint8_t *palette768, YuvLayout layout, uint8_t *out);
