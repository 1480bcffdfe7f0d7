// The decompressor's fast loop and the pieces it shares with the careful path: match copies
// and the distance check. Tables are those of png/huffman.h with primary widths
// FAST_LIT_BITS and FAST_DIST_BITS, held together in one block so that one register reaches
// both.
#pragma once
#include <cstdint>
#include <cstring>

#include "png/huffman.h"

enum {
    FAST_LIT_BITS = 11,
    FAST_DIST_BITS = 8,
    FAST_LIT_SIZE = huff_TableSize(288, FAST_LIT_BITS),
    FAST_DIST_SIZE = huff_TableSize(32, FAST_DIST_BITS),
    // Input the fast loop needs at the top of a round: two 8-byte loads, the second starting
    // at most 7 bytes after the first.
    FAST_IN = 16,
    // Bytes the loop may write past the limit: a match starts before it and, 258 bytes long
    // in 16-byte pieces, ends at most 15 bytes past its end (literals reach less far).
    FAST_MATCH_REACH = 258 + 15,
};

struct InfTables {
    uint32_t lit[FAST_LIT_SIZE];    // literal/length code
    uint32_t dist[FAST_DIST_SIZE];  // distance code
};

struct InfFast {
    const uint8_t *in;     // next input byte of the current piece
    const uint8_t *inEnd;  // end of the current piece: at least FAST_IN bytes after in
    uint64_t bitBuf;       // bits above bitCount may hold the next input bits, or be zero
    unsigned bitCount;     // at most 63
    uint8_t *window;       // first byte of the window run
    uint8_t *out;          // output position: before limit, with FAST_MATCH_REACH bytes of
                           // room after limit
    uint8_t *limit;        // flush point: the loop stops once the output reaches it
    uint32_t windowSize;
    bool wrapped;          // a whole window was flushed: every window byte is real output
};

enum { INF_FAST_MORE = 1 };  // the fast loop stopped short of the block's end: go on

// Decodes symbols until the end of the block (0), a symbol or distance that is not allowed
// (INF_BAD_LITERAL, INF_BAD_DISTANCE, INF_DISTANCE_TOO_FAR of png/inflate.h), or until fewer
// than FAST_IN input bytes remain or the output reached the limit (INF_FAST_MORE). Updates
// every field the loop moves: in, bitBuf, bitCount, out. plain: the plain x86-64 loop even
// where the CPU has BMI2 (for tests of both).
int inf_FastSymbols(InfFast *f, const InfTables *tables, bool plain);

// A distance before the stream's first byte is an error; one beyond a small window reads
// where a circular window of that size would.
inline bool inf_FixDistance(uint32_t *dist, uint32_t outPos, uint32_t windowSize, bool wrapped) {
    if (*dist <= outPos && *dist <= windowSize) return true;
    if (!wrapped) return false;
    *dist = ((*dist - 1) & (windowSize - 1)) + 1;
    return true;
}

// Copies forward in W-byte words from src, at least W bytes behind dst, until dst reaches end:
// each word's bytes were written before it is read. The first three words go without a test,
// so the common short match takes no branch.
template <size_t W>
inline void inf_CopyWords(uint8_t *dst, const uint8_t *src, const uint8_t *end) {
    memcpy(dst, src, W);
    memcpy(dst + W, src + W, W);
    memcpy(dst + 2 * W, src + 2 * W, W);
    for (dst += 3 * W, src += 3 * W; dst < end; dst += W, src += W) memcpy(dst, src, W);
}

// Copies a match of len bytes (3..258) from dist back; dist is at most the output position.
// Writes up to 15 bytes past the match (up to 48 bytes in all), into space not yet written.
inline void inf_CopyMatch(uint8_t *dst, uint32_t dist, uint32_t len) {
    const uint8_t *src = dst - dist;
    uint8_t *const end = dst + len;
    if (dist >= 16) {
        inf_CopyWords<16>(dst, src, end);
    } else if (dist >= 8) {
        inf_CopyWords<8>(dst, src, end);
    } else if (dist == 1) {
        const uint64_t word = *src * 0x0101010101010101ull;
        do {
            memcpy(dst, &word, 8);
            dst += 8;
        } while (dst < end);
    } else {
        // Repeat the pattern byte by byte until a multiple of its period reaches 8 bytes back.
        uint32_t period = dist;
        while (period < 8) period += dist;
        uint8_t *head = dst + (period < len ? period : len);
        while (dst < head) *dst++ = *src++;
        src = dst - period;
        while (dst < end) {
            memcpy(dst, src, 8);
            dst += 8;
            src += 8;
        }
    }
}
