// The decompressor's failure codes and limits, shared by its careful path (png/inflate.h) and
// its fast loop (png/inflate_fast.h). Each failure has its own code, all below zero and none
// equal to a PNG reader's code.
#pragma once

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
