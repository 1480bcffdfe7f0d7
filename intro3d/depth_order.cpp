// Painter's order by a stable radix sort: each depth becomes a 32-bit key that orders like the
// float (negative zero folded onto zero, so that they tie as they compare), inverted so that
// ascending keys mean descending depth, and the face index rides below it in a 64-bit word.
// Four passes of 8 bits sort the words by key, least significant byte first; each pass keeps
// the order of equal bytes, so equal depths stay in index order. A pass whose byte is the same
// in every key moves nothing and is skipped. Depths with a NaN have no such total order: those
// frames walk the binary tree itself, kept as index links.
#include "intro3d/depth_order.h"

#include <cstdlib>
#include <cstring>

namespace {

enum { RADIX_BITS = 8, RADIX_BUCKETS = 1 << RADIX_BITS, RADIX_PASSES = 32 / RADIX_BITS };

template <typename T>
bool Grow(T **array, int count) {
    T *bigger = (T *)realloc(*array, (size_t)count * sizeof(T));
    if (!bigger) return false;
    *array = bigger;
    return true;
}

// Ascending keys for descending depths: flipping the sign bit of a non-negative float, or all
// bits of a negative one, makes its bits order like its value; the complement reverses that.
uint32_t DescendingKey(float depth) {
    uint32_t bits;
    memcpy(&bits, &depth, sizeof bits);
    if (bits == 0x80000000u) bits = 0;  // -0 ties with +0, as the comparison has it
    uint32_t ascending = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
    return ~ascending;
}

bool IsNaN(uint32_t bits) { return (bits & 0x7FFFFFFFu) > 0x7F800000u; }

void RadixOrder(DepthOrder *d, const float *depth, int count) {
    uint64_t *words = d->words;
    int32_t *order = d->order;
    uint32_t histogram[RADIX_PASSES][RADIX_BUCKETS];
    memset(histogram, 0, sizeof histogram);
    for (int i = 0; i < count; i++) {
        uint32_t key = DescendingKey(depth[i]);
        words[i] = (uint64_t)key << 32 | (uint32_t)i;
        for (int p = 0; p < RADIX_PASSES; p++) histogram[p][(key >> (p * RADIX_BITS)) & (RADIX_BUCKETS - 1)]++;
    }
    uint64_t *from = words, *to = d->spare;
    for (int p = 0; p < RADIX_PASSES; p++) {
        uint32_t *h = histogram[p];
        int shift = 32 + p * RADIX_BITS;
        if (h[(from[0] >> shift) & (RADIX_BUCKETS - 1)] == (uint32_t)count) continue;
        uint32_t start = 0;
        for (int b = 0; b < RADIX_BUCKETS; b++) {
            uint32_t n = h[b];
            h[b] = start;
            start += n;
        }
        for (int i = 0; i < count; i++) to[h[(from[i] >> shift) & (RADIX_BUCKETS - 1)]++] = from[i];
        uint64_t *t = from;
        from = to;
        to = t;
    }
    for (int i = 0; i < count; i++) order[i] = (int32_t)(uint32_t)from[i];
}

// The tree as the intro built it: an item goes to a node's farther side only when strictly
// deeper, so ties and everything compared with a NaN go to the nearer side.
void TreeOrder(DepthOrder *d, const float *depth, int count) {
    int32_t *farther = d->farther, *nearer = d->nearer, *stack = d->stack, *order = d->order;
    for (int i = 0; i < count; i++) {
        farther[i] = nearer[i] = -1;
        if (i == 0) continue;
        int node = 0;
        for (;;) {
            int32_t *next = depth[i] > depth[node] ? &farther[node] : &nearer[node];
            if (*next < 0) {
                *next = i;
                break;
            }
            node = *next;
        }
    }
    int top = 0, used = 0, node = 0;
    while (node >= 0 || top > 0) {
        while (node >= 0) {
            stack[top++] = node;
            node = farther[node];
        }
        node = stack[--top];
        order[used++] = node;
        node = nearer[node];
    }
}

}  // namespace

int dor_Reserve(DepthOrder *d, int count) {
    if (count <= d->capacity) return 1;
    if (!Grow(&d->words, count) || !Grow(&d->spare, count) || !Grow(&d->order, count) || !Grow(&d->farther, count) ||
        !Grow(&d->nearer, count) || !Grow(&d->stack, count))
        return 0;
    d->capacity = count;
    return 1;
}

void dor_Free(DepthOrder *d) {
    free(d->words);
    free(d->spare);
    free(d->order);
    free(d->farther);
    free(d->nearer);
    free(d->stack);
    *d = DepthOrder{};
}

const int32_t *dor_Order(DepthOrder *d, const float *depth, int count) {
    if (count <= 0) return d->order;
    for (int i = 0; i < count; i++) {
        uint32_t bits;
        memcpy(&bits, &depth[i], sizeof bits);
        if (IsNaN(bits)) {
            TreeOrder(d, depth, count);
            return d->order;
        }
    }
    RadixOrder(d, depth, count);
    return d->order;
}
