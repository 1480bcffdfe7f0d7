// zlib (RFC 1950) streams of DEFLATE (RFC 1951) data, decoded for the PNG reader.
//
// All of a stream's state is in the InfState its caller passes, so any number of streams may
// be decoded at once, on any threads. The caller sets input, sink, sinkContext and the two
// options, then: zlib_Begin reads the two header bytes and makes the window, inf_Inflate
// decodes blocks up to the final one, zlib_End frees the window and reads the Adler-32
// trailer. Every zlib_Begin is followed by a zlib_End, whatever either returned.
//
// Input comes from input: the unread bytes of the caller's current piece, then input.more()
// for one byte at a time; the source never fails, it hands out fill bytes once its data is
// spent and counts them in input.fill. Output goes to the sink in pieces of exactly the
// window size (the last piece may be shorter).
//
// Failures, each its own code (all below zero, none equal to a PNG reader's code), and the
// limits: png/inflate_codes.h, shared with the fast loop.
#pragma once
#include <cstdint>

#include "png/inflate_codes.h"
#include "png/inflate_fast.h"

struct InfInput {
    const uint8_t *next;  // unread bytes of the current piece
    uint32_t avail;
    uint32_t fill;                     // fill bytes handed out by more() so far
    uint8_t (*more)(InfInput *input);  // called only when avail is 0; may start a new piece
    void *context;                     // the source's own
};

// Receives every flushed piece; a non-zero result ends inf_Inflate with INF_OUTPUT_FULL.
typedef int (*InfSink)(void *context, const uint8_t *data, uint32_t n);

// Literal/length and distance codes of a dynamic block with their tables, and the walk of the
// code-length code.
struct InfCodes {
    InfTables tables;
    uint32_t lengthsTable[1 << 7];  // code-length codes are at most 7 bits: one level
    HuffCode lit, dist, lengths;
};

struct InfState {
    // Set by the caller before zlib_Begin.
    InfInput input;
    InfSink sink;        // may be nullptr: the output is only counted
    void *sinkContext;
    bool keepAdler;      // work out the Adler-32 of the output (the PNG reader does not)
    bool checkAdler;     // ... and have zlib_End compare it with the trailer
    bool plainFastLoop;  // the plain x86-64 fast loop even where BMI2 is present (tests)

    // The decoder's own, set by zlib_Begin and inf_Inflate.
    uint64_t bitBuf;  // bits above bitCount may hold the next input bits, or be zero
    unsigned bitCount;
    uint8_t *window;  // owned from zlib_Begin to zlib_End
    uint32_t windowSize;
    uint32_t out;         // output position in window
    uint32_t flushStart;  // first byte not yet flushed: 0, then at least windowSize
    bool wrapped;         // a whole window was flushed: every window byte is real output
    bool starved;         // the source handed out more fill bytes than any stream needs
    uint32_t s1, s2;      // Adler-32 sums of the output, when kept
    uint32_t total;       // bytes flushed since zlib_Begin
    uint32_t trailer;     // read by zlib_End
    InfCodes codes;
};

int zlib_Begin(InfState *s);  // 0, INF_BAD_HEADER or INF_NO_MEMORY
// 0 or one of the codes above from INF_INPUT_ENDED on.
int inf_Inflate(InfState *s);
// 0, or INF_BAD_ADLER when checkAdler is set and the trailer does not match.
int zlib_End(InfState *s);

// What a code means, for messages; "" for 0, nullptr for a code that is not inflate's.
const char *inf_Failure(int code);

// Adler-32 of the flushed bytes (1 unless kept).
inline uint32_t inf_Adler(const InfState *s) { return s->s2 << 16 | s->s1; }
