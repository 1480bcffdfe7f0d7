// Byte-range copies between two image blocks that never leave either block: the part of a
// range that falls outside the source or the destination is skipped. Mirror and Shift address
// their images as rows of the requested width and rely on this when an image is smaller.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies n bytes from source + from to destination + to, clipped to sourceSize and
// destinationSize. Offsets may be negative; overlapping ranges are allowed.
inline void blk_Copy(uint8_t *destination, size_t destinationSize, ptrdiff_t to,
                     const uint8_t *source, size_t sourceSize, ptrdiff_t from, ptrdiff_t n) {
    if (from < 0) {
        n += from;
        to -= from;
        from = 0;
    }
    if (to < 0) {
        n += to;
        from -= to;
        to = 0;
    }
    if (n <= 0 || (size_t)from >= sourceSize || (size_t)to >= destinationSize) return;
    if ((size_t)n > sourceSize - (size_t)from) n = (ptrdiff_t)(sourceSize - (size_t)from);
    if ((size_t)n > destinationSize - (size_t)to) n = (ptrdiff_t)(destinationSize - (size_t)to);
    memmove(destination + to, source + from, (size_t)n);
}
