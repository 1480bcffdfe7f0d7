// The two checksums of PNG files: CRC-32 of chunks (reflected, polynomial 0xEDB88320) and
// Adler-32 of zlib streams.
#pragma once
#include <cstddef>
#include <cstdint>

// Running CRC: start with crc_Update(0xFFFFFFFF, ...) and invert the final value.
uint32_t crc_Update(uint32_t crc, const uint8_t *data, size_t n);
// s1 and s2 of RFC 1950, each kept below 65521.
void adler_Update(uint32_t *s1, uint32_t *s2, const uint8_t *data, size_t n);
// The same on the code every x86-64 CPU (or any other) runs, even where the CPU offers more:
// for tests of both.
uint32_t crc_UpdatePlain(uint32_t crc, const uint8_t *data, size_t n);
void adler_UpdatePlain(uint32_t *s1, uint32_t *s2, const uint8_t *data, size_t n);
