// The Adam7 interlace: seven passes over 8 x 8 blocks.
#pragma once
#include <cstdint>

struct Adam7Pass {
    uint8_t firstRow, firstColumn, rowStep, columnStep;
};

constexpr Adam7Pass adam7Passes[7] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                      {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};

// The pass (0..6) of each pixel position (x mod 8, y mod 8), by row.
constexpr uint8_t adam7Block[8][8] = {
    {0, 5, 3, 5, 1, 5, 3, 5}, {6, 6, 6, 6, 6, 6, 6, 6}, {4, 5, 4, 5, 4, 5, 4, 5},
    {6, 6, 6, 6, 6, 6, 6, 6}, {2, 5, 3, 5, 2, 5, 3, 5}, {6, 6, 6, 6, 6, 6, 6, 6},
    {4, 5, 4, 5, 4, 5, 4, 5}, {6, 6, 6, 6, 6, 6, 6, 6},
};

// Columns (or rows) of a pass over a size: 0 when its first one lies beyond.
inline uint32_t adam7_Count(uint32_t size, uint32_t first, uint32_t step) {
    return size > first ? (size - first + step - 1) / step : 0;
}
