// zlib (RFC 1950) streams of DEFLATE (RFC 1951) data, decoded for the PNG reader.
//
// One stream at a time, all state module-level: zlib_Begin reads the two header bytes and
// makes the window, inf_Inflate decodes blocks up to the final one, zlib_End frees the window
// and reads the Adler-32 trailer (a mismatch is not reported). Input comes from infInput: the
// unread bytes of the caller's current piece, then infInput.more() for one byte at a time;
// the source never fails, it hands out fill bytes once its data is spent and counts them in
// infInput.fill. Output goes through inf_Flush to the sink set with inf_SetSink, in pieces of
// exactly the window size (the last piece may be shorter).
#pragma once
#include <cstdint>

enum {
    INF_OK = 0,
    INF_BAD_DATA = 1,   // stored length check, bad symbol or distance, incomplete code, repeat
                        // past the declared lengths, a dynamic block that cannot be decoded
    INF_BAD_BLOCK = 2,  // block type 3, over-subscribed code-length or literal/length code
    INF_NO_MEMORY = 3,  // a decoding table could not be had (tables are static: never happens)
    ZLIB_NO_MEMORY = -3,
    ZLIB_BAD_HEADER = -10,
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
    uint32_t fill;          // fill bytes handed out by more() so far
    uint8_t (*more)(void);  // called only when avail is 0; may start a new piece
};
extern InfInput infInput;

// Receives every flushed piece after the checksum; a non-zero result ends inf_Inflate with it.
typedef int (*InfSink)(const uint8_t *data, uint32_t n);
void inf_SetSink(InfSink sink);

int zlib_Begin(void);  // 0, ZLIB_BAD_HEADER or ZLIB_NO_MEMORY
int inf_Inflate(void);  // 0, INF_BAD_DATA, INF_BAD_BLOCK, INF_NO_MEMORY or the sink's code
void zlib_End(void);
// Updates the total (and the Adler-32 sums when kept), then hands the n bytes to the sink.
int inf_Flush(const uint8_t *data, uint32_t n);
// Whether inf_Flush works out the Adler-32 of the flushed bytes (off by default: decoding
// does not check it).
void inf_KeepAdler(int keep);

uint32_t inf_TotalOut(void);  // bytes flushed since zlib_Begin
uint32_t inf_WindowSize(void);
// Adler-32 of the flushed bytes (1 unless kept) and the trailer zlib_End read.
uint32_t inf_Adler(void);
uint32_t inf_Trailer(void);
