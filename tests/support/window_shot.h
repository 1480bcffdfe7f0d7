// What the X server shows of a window, found by its title (X headers stay in the .cpp: their
// macros clash with the test framework's names).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct WindowShot {
    int width = 0, height = 0;  // 0 x 0 when no window has the title
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row after row
    uint32_t At(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

WindowShot ws_Shoot(const char *title);
