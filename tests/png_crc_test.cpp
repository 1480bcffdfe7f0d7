// The chunk CRC-32 against zlib's, over lengths around the 64-byte folding steps and over
// pieces cut anywhere, as chunk data arrives.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "png/checksum.h"
#include "support/fixtures.h"

namespace {

TEST(PngCrc, MatchesZlibInAnyPieces) {
    std::mt19937 rng(11);
    for (size_t n : {0, 1, 15, 16, 63, 64, 65, 79, 80, 127, 128, 129, 1000, 8192, 20001}) {
        Bytes data(n);
        for (auto &b : data) b = (uint8_t)rng();
        uint32_t expect = (uint32_t)crc32(0, data.data(), (uInt)n);
        EXPECT_EQ(crc_Update(0xFFFFFFFFu, data.data(), n) ^ 0xFFFFFFFFu, expect) << n;
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t at = 0; at < n;) {
            size_t piece = std::min<size_t>(n - at, 1 + rng() % 200);
            crc = crc_Update(crc, data.data() + at, piece);
            at += piece;
        }
        EXPECT_EQ(crc ^ 0xFFFFFFFFu, expect) << n;
    }
}

}  // namespace
