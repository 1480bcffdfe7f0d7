// The painter's order of the 3D intro: faces from the deepest to the nearest, equal depths in
// the order they were collected. Nothing is allocated per frame: the buffers grow only when a
// scene with more faces is loaded.
#pragma once
#include <cstdint>

// The buffers of one orderer (one per renderer); zeroed (DepthOrder{}) it holds none.
struct DepthOrder {
    uint64_t *words;   // key << 32 | index
    uint64_t *spare;   // the other half of each radix pass
    int32_t *order;    // the result
    int32_t *farther;  // tree links, for frames with a NaN depth: deeper items
    int32_t *nearer;   // ... items at the same depth or nearer
    int32_t *stack;    // in-order walk of the tree
    int capacity;
};

// Makes room for ordering count depths; 1 on success, 0 when out of memory (the buffers kept
// so far stay usable for as many depths as before).
int dor_Reserve(DepthOrder *d, int count);
// Releases the buffers.
void dor_Free(DepthOrder *d);
// Indices 0 ... count - 1 of depth in drawing order; count must not exceed the reserved room.
// The order is the in-order walk (deeper side, node, the rest) of the binary tree that inserts
// each depth in turn, going to the deeper side of a node only when strictly deeper. Without a
// NaN that is the depths descending, ties in index order; with one, the tree itself decides
// (a NaN compares false, so everything after it on its path goes to its nearer side). The
// returned array stays valid until the next call.
const int32_t *dor_Order(DepthOrder *d, const float *depth, int count);
