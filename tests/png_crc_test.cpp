// The chunk CRC-32 and the zlib Adler-32 against zlib's, over lengths around the vector steps
// (16, 32, 64 bytes and the 5552-byte reduction period) and over pieces cut anywhere, as chunk
// data arrives; on the plain path and on the one the CPU picks.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "png/checksum.h"
#include "support/fixtures.h"

namespace {

const size_t lengths[] = {0, 1, 15, 16, 31, 32, 33, 63, 64, 65, 79, 80, 127, 128, 129, 1000, 5551, 5552, 5553, 5569, 8192, 20001, 70000};

Bytes Noise(size_t n, std::mt19937 &rng, bool high) {
    Bytes data(n);
    for (auto &b : data) b = high ? (uint8_t)(0xF0 | rng()) : (uint8_t)rng();  // high: sums grow fastest
    return data;
}

// The checksums on the code the CPU picks and on the plain code.
struct Forms {
    const char *name;
    uint32_t (*crc)(uint32_t, const uint8_t *, size_t);
    void (*adler)(uint32_t *, uint32_t *, const uint8_t *, size_t);
};
const Forms forms[] = {{"processor's choice", crc_Update, adler_Update},
                       {"portable form", crc_UpdatePlain, adler_UpdatePlain}};

TEST(PngCrc, MatchesZlibInAnyPieces) {
    for (const Forms &form : forms) {
        SCOPED_TRACE(form.name);
        std::mt19937 rng(11);
        for (size_t n : lengths) {
            Bytes data = Noise(n, rng, false);
            uint32_t expect = (uint32_t)crc32(0, data.data(), (uInt)n);
            EXPECT_EQ(form.crc(0xFFFFFFFFu, data.data(), n) ^ 0xFFFFFFFFu, expect) << n;
            uint32_t crc = 0xFFFFFFFFu;
            for (size_t at = 0; at < n;) {
                size_t piece = std::min<size_t>(n - at, 1 + rng() % 200);
                crc = form.crc(crc, data.data() + at, piece);
                at += piece;
            }
            EXPECT_EQ(crc ^ 0xFFFFFFFFu, expect) << n;
        }
    }
}

TEST(PngCrc, AdlerMatchesZlibInAnyPieces) {
    for (const Forms &form : forms) {
        SCOPED_TRACE(form.name);
        std::mt19937 rng(12);
        for (bool high : {false, true})
            for (size_t n : lengths) {
                Bytes data = Noise(n, rng, high);
                uint32_t expect = (uint32_t)adler32(1, data.data(), (uInt)n);
                uint32_t s1 = 1, s2 = 0;
                form.adler(&s1, &s2, data.data(), n);
                EXPECT_EQ(s2 << 16 | s1, expect) << n;
                s1 = 1;
                s2 = 0;
                for (size_t at = 0; at < n;) {
                    size_t piece = std::min<size_t>(n - at, 1 + rng() % 9000);
                    form.adler(&s1, &s2, data.data() + at, piece);
                    at += piece;
                }
                EXPECT_EQ(s2 << 16 | s1, expect) << n;
            }
    }
}

}  // namespace
