// The row filters, unfiltered in segments cut anywhere (as window flushes cut them), against
// a plain byte-at-a-time reference of the five PNG filters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "png/row_decoder.h"
#include "support/fixtures.h"

namespace {

// Checks row_Unfilter, which gets a row in pieces, against a computation over the whole row.
// Reference gives the value a filter adds to a byte, from the left (a), above (b) and upper-left
// (c) neighbours. Random rows are cut at random places, and both results must be equal.
int Reference(int filter, int a, int b, int c) {
    switch (filter) {
    case 1: return a;
    case 2: return b;
    case 3: return (a + b) / 2;
    case 4: {
        // With p = a + b - c these are the distances from p to a, b and c. Ties go to a, then b.
        int pa = abs(b - c), pb = abs(a - c), pc = abs(a + b - 2 * c);
        if (pa <= pb && pa <= pc) return a;
        return pb <= pc ? b : c;
    }
    default: return 0;
    }
}

TEST(PngUnfilter, SegmentsCutAnywhereMatchTheReference) {
    std::mt19937 rng(7);
    for (size_t bpp : {1, 2, 3, 4, 6, 8})
        for (int filter = 0; filter <= 4; filter++)
            for (int trial = 0; trial < 20; trial++) {
                size_t length = 1 + rng() % 300;
                Bytes data(length), previous(length);
                // Small values too, so that ties between the Paeth distances happen.
                for (size_t i = 0; i < length; i++) {
                    data[i] = (uint8_t)(trial % 2 ? rng() : rng() % 3);
                    previous[i] = (uint8_t)(trial % 3 ? rng() : rng() % 4);
                }
                Bytes expect(length);
                for (size_t x = 0; x < length; x++) {
                    // Neighbours left of the row count as 0, and a comes from bytes already
                    // unfiltered.
                    int a = x >= bpp ? expect[x - bpp] : 0, c = x >= bpp ? previous[x - bpp] : 0;
                    expect[x] = (uint8_t)(data[x] + Reference(filter, a, previous[x], c));
                }
                // The fill makes a byte that was never written likely to show.
                Bytes row(length, 0xEE);
                for (size_t at = 0; at < length;) {
                    size_t n = std::min<size_t>(length - at, 1 + rng() % 40);
                    // A piece may be shorter than bpp, so the left neighbour can lie in an earlier
                    // piece.
                    row_Unfilter(filter, row.data(), previous.data(), data.data() + at, at, n, bpp);
                    at += n;
                }
                ASSERT_EQ(row, expect) << "bpp " << bpp << " filter " << filter << " trial " << trial;
            }
}

}  // namespace
