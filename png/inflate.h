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
// Failures, each its own code (all below zero, none equal to a PNG reader's code):
#pragma once
#include <cstdint>

#include "png/inflate_fast.h"

enum {
    INF_OK = 0,
    INF_BAD_HEADER = -20,         // zlib header: method not 8, window above 32K, check bits, or
                                  // a preset dictionary
    INF_NO_MEMORY = -21,          // the window could not be had
    INF_INPUT_ENDED = -22,        // the source handed out more than INF_FILL_LIMIT fill bytes
    INF_BAD_BLOCK_TYPE = -23,     // block type 3
    INF_STORED_LENGTH = -24,      // a stored block's length and its complement disagree
    INF_LENGTHS_OVERSUBSCRIBED = -25,  // the code-length code has more codes than bits allow
    INF_LENGTHS_INCOMPLETE = -26,  // the code-length code leaves codes unused, or has none
    INF_BAD_LENGTH_CODE = -27,    // bits that are no code of the code-length code
    INF_REPEAT_TOO_LONG = -28,    // a repeat runs past the declared literal/length and distance
                                  // lengths
    INF_LITERALS_OVERSUBSCRIBED = -29,  // the literal/length code is over-subscribed
    INF_LITERALS_INCOMPLETE = -30,  // the literal/length code leaves codes unused (a single
                                    // code of 1 bit excepted), or has none
    INF_DISTANCES_OVERSUBSCRIBED = -31,  // the distance code is over-subscribed (an incomplete
                                         // one is allowed: its missing codes fail when met)
    INF_BAD_LITERAL = -32,        // bits that are no code of the literal/length code, or length
                                  // symbol 286 or 287
    INF_BAD_DISTANCE = -33,       // bits that are no code of the distance code, or distance
                                  // symbol 30 or 31
    INF_DISTANCE_TOO_FAR = -34,   // a distance before the stream's first byte
    INF_OUTPUT_FULL = -35,        // the sink refused the bytes; why is the sink's to keep
    INF_BAD_ADLER = -36,          // the trailer is not the Adler-32 of the output (checked only
                                  // with checkAdler)
    INF_LAST_FAILURE = INF_BAD_ADLER,  // codes run from INF_BAD_HEADER down to this one
};

enum {
    INF_MAX_WINDOW = 32768,
    // Fill bytes a stream may eat after its data ran out before it counts as broken; a real
    // stream needs none, garbage read from fill bytes could otherwise loop for ever.
    INF_FILL_LIMIT = 4096,
};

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
