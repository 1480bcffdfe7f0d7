// The animation file's layout, one definition for the engine's reader (streams/animation.cpp)
// and the archive tool's text form (tools/datpack/).
//
// Little-endian: ANI_NAME_SIZE bytes name (not used), u16 frame count F, u16 layer count L
// (counting a layer 0 that is not stored), then for layers 1 .. L - 1: ANI_NAME_SIZE bytes
// picture name (zero-terminated unless it fills the field; the picture is "<name>.png"),
// u16 start x, u16 start y (not used for drawing), F floats x, F floats y, F floats angle
// (256 units a turn), F bytes hidden flags (non-zero hides the layer in that frame).
#pragma once

enum {
    ANI_NAME_SIZE = 9,
    ANI_FRAMES_AT = 9,  // in the file's header
    ANI_LAYERS_AT = 11,
    ANI_HEADER_SIZE = 13,
    ANI_START_X_AT = 9,  // in a layer's header
    ANI_START_Y_AT = 11,
    ANI_LAYER_HEADER_SIZE = 13,
    ANI_FRAME_SIZE = 13,     // a layer's bytes per frame: x, y and angle floats and the flag
    ANI_FIELD_MAX = 65535,   // the largest count or start position a u16 field holds
};
