// zlib/DEFLATE decoding: table-driven, output through one window, all state in the InfState.
//
// The window is held as a run of WINDOW_RUN * windowSize bytes (plus slack for word copies):
// the last windowSize bytes written stay directly behind the output position, so a match never
// wraps; whenever another windowSize bytes are complete they go to the sink, and once the run
// has no room for another windowSize bytes, the last flushed windowSize bytes and what follows
// them are slid down to its start. The sink thus sees exactly the pieces a circular window of
// windowSize would give.
//
// Symbols are decoded two ways that must agree. The fast loop (inflate_fast.cpp) runs while at
// least FAST_IN input bytes are at hand and the window has room; it refills its bit buffer 8
// bytes at a time. Near the end of a piece the careful path takes one symbol at a time and
// never takes a byte more than the code needs, so the stream's end and its trailer are found
// where they lie: it looks the symbol up in the same tables when the bits the table needs are
// in the current piece, else it walks the canonical code bit by bit.
#include "png/inflate.h"

#include <cstdlib>
#include <cstring>

#include "png/checksum.h"
#include "png/huffman.h"
#include "png/inflate_fast.h"

namespace {

enum {
    MAX_LCODES = 288,  // literal/length codes a dynamic block may declare
    MAX_DCODES = 32,   // distance codes a dynamic block may declare
    MAX_CLCODES = 19,  // code-length codes
    FIX_LCODES = 288,
    FIX_DCODES = 30,
    LIT_BITS = FAST_LIT_BITS,
    DIST_BITS = FAST_DIST_BITS,
    LENGTHS_BITS = 7,  // code-length codes are at most 7 bits: no second-level tables
    // Windows the run holds: a slide moves one window of bytes per WINDOW_RUN - 1 flushed.
    WINDOW_RUN = 4,
    // Room past the flush point: a symbol starts before it, and a match reaches on from there.
    WINDOW_SLACK = FAST_MATCH_REACH + 64,
};

static_assert(sizeof(InfCodes::lengthsTable) / sizeof(uint32_t) == 1u << LENGTHS_BITS, "one level of 7 bits");

// The fixed codes of block type 1, built once on first use (thread-safely, as a function's
// static is) and never written after.
struct FixedCodes {
    InfTables tables;
    HuffCode lit, dist;
    FixedCodes() : lit{{}, {}, tables.lit, 0}, dist{{}, {}, tables.dist, 0} {
        uint8_t lengths[FIX_LCODES];
        int i = 0;
        for (; i < 144; i++) lengths[i] = 8;
        for (; i < 256; i++) lengths[i] = 9;
        for (; i < 280; i++) lengths[i] = 7;
        for (; i < FIX_LCODES; i++) lengths[i] = 8;
        huff_Build(&lit, lengths, FIX_LCODES, HUFF_LITLEN, LIT_BITS);
        for (i = 0; i < FIX_DCODES; i++) lengths[i] = 5;
        huff_Build(&dist, lengths, FIX_DCODES, HUFF_DIST, DIST_BITS);  // incomplete, as meant
    }
};

const FixedCodes &Fixed() {
    static const FixedCodes fixed;
    return fixed;
}

const uint8_t lengthOrder[MAX_CLCODES] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// ---- input ----

uint8_t NextByte(InfState *s) {
    InfInput &in = s->input;
    if (in.avail) {
        in.avail--;
        return *in.next++;
    }
    uint8_t b = in.more(&in);
    if (in.fill > INF_FILL_LIMIT) s->starved = true;
    return b;
}

void Need(InfState *s, unsigned n) {
    if (s->bitCount >= n) return;
    s->bitBuf &= ((uint64_t)1 << s->bitCount) - 1;
    do {
        s->bitBuf |= (uint64_t)NextByte(s) << s->bitCount;
        s->bitCount += 8;
    } while (s->bitCount < n);
}

uint32_t Bits(InfState *s, unsigned n) {
    Need(s, n);
    uint32_t v = (uint32_t)(s->bitBuf & (((uint64_t)1 << n) - 1));
    s->bitBuf >>= n;
    s->bitCount -= n;
    return v;
}

// Whole bytes still in the bit buffer came from the current piece (the fast paths take bytes
// from it alone, the careful path only when a code needs them), so they go back to it.
void GiveBack(InfState *s) {
    unsigned bytes = s->bitCount >> 3;
    s->input.next -= bytes;
    s->input.avail += bytes;
    s->bitBuf = 0;
    s->bitCount = 0;
}

// The next n bits (n at most 32) without taking them; false when the current piece ends first.
bool Peek(const InfState *s, unsigned n, uint32_t *bits) {
    unsigned have = s->bitCount;
    uint64_t v = s->bitBuf & (((uint64_t)1 << have) - 1);  // have is at most 63
    const uint8_t *p = s->input.next;
    uint32_t left = s->input.avail;
    for (; have < n; have += 8, left--) {
        if (left == 0) return false;
        v |= (uint64_t)*p++ << have;
    }
    *bits = (uint32_t)v;
    return true;
}

// One symbol, one bit at a time; -1 when the bits match no code.
int SlowDecode(InfState *s, const HuffCode &h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= HUFF_MAX_BITS; len++) {
        code |= (int)Bits(s, 1);
        int count = h.count[len];
        if (code - count < first) return h.symbol[index + (code - first)];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return -1;
}

// The entry of the next symbol with its code's bits taken (its extra bits, counted in the
// entry's low byte less its code bits, are not). Looked up in the table when the bits it needs
// are in the current piece, else (and for bits that match no code, so that a failure takes
// the same bits either way) found bit by bit; 0 when no code matches.
uint32_t CarefulEntry(InfState *s, const HuffCode &h, HuffKind kind) {
    uint32_t v;
    if (Peek(s, h.bits, &v)) {
        uint32_t e = h.table[v & ((1u << h.bits) - 1)];
        unsigned taken = 0;
        bool found = true;
        if (!(e & HUFF_LITERAL) && (e & HUFF_SUBTABLE)) {
            unsigned subBits = (e >> 8) & 0xF;
            found = Peek(s, h.bits + subBits, &v);
            e = h.table[(e >> 16) + ((v >> h.bits) & ((1u << subBits) - 1))];
            taken = h.bits;
        }
        if (found && (e & HUFF_LITERAL)) {
            Bits(s, taken + huff_LiteralBits(e));  // the first literal of a pair alone
            return huff_Entry(kind, huff_Literal(e), 0);
        }
        if (found && (e & (HUFF_EXCEPTION | HUFF_END)) != HUFF_EXCEPTION) {
            unsigned codeBits = (e >> 8) & 0xF;
            Bits(s, taken + codeBits);
            return (e & ~0xFFFu) | (huff_Bits(e) - codeBits);
        }
    }
    int symbol = SlowDecode(s, h);
    return symbol < 0 ? 0 : huff_Entry(kind, symbol, 0);
}

// The next symbol of the code-length code, or -1 when no code matches. While 8 bytes of the
// piece are at hand, they are taken into the bit buffer at once and the symbol looked up: the
// whole bytes it does not use go back to the piece with the rest (GiveBack), or are used by
// the block that follows.
int LengthSymbol(InfState *s) {
    InfInput &in = s->input;
    const HuffCode &lengthsCode = s->codes.lengths;
    if (in.avail >= 8) {
        uint64_t word;
        memcpy(&word, in.next, 8);
        s->bitBuf |= word << s->bitCount;
        unsigned bytes = (63 - s->bitCount) >> 3;
        in.next += bytes;
        in.avail -= bytes;
        s->bitCount |= 56;
        uint32_t e = lengthsCode.table[s->bitBuf & ((1u << LENGTHS_BITS) - 1)];
        if (e & HUFF_LITERAL) {
            s->bitBuf >>= huff_LiteralBits(e);
            s->bitCount -= huff_LiteralBits(e);
            return huff_Literal(e);
        }
    }
    uint32_t e = CarefulEntry(s, lengthsCode, HUFF_LENGTHS);
    return e ? huff_Literal(e) : -1;
}

// ---- output ----

// Updates the total (and the Adler-32 sums when checked), then hands the n bytes to the sink.
int Flush(InfState *s, const uint8_t *data, uint32_t n) {
    if (n == 0) return 0;
    // The PNG reader never compares the sum with the trailer: it is worked out only when asked.
    if (s->checkAdler) adler_Update(&s->s1, &s->s2, data, n);
    s->total += n;
    return s->sink && s->sink(s->sinkContext, data, n) ? INF_OUTPUT_FULL : 0;
}

// Flushes the completed window; slides when the run has no room for the next one.
int FlushWindow(InfState *s) {
    int result = Flush(s, s->window + s->flushStart, s->windowSize);
    s->wrapped = true;
    s->flushStart += s->windowSize;
    if (s->flushStart + s->windowSize > WINDOW_RUN * s->windowSize) {
        uint32_t keep = s->flushStart - s->windowSize;  // the first byte matches may still reach
        memmove(s->window, s->window + keep, s->out - keep);
        s->out -= keep;
        s->flushStart = s->windowSize;
    }
    return result;
}

// Decodes literal/length and distance symbols up to the end of the block. Every complete
// window is flushed before the next symbol: with a 256-byte window a 258-byte match outgrows
// it, and runs of them would otherwise leave the output ever further ahead of the flushes,
// past the end of the run.
int DecodeSymbols(InfState *s, const HuffCode &lc, const HuffCode &dc, const InfTables *tables) {
    uint8_t *window = s->window;
    InfInput &in = s->input;
    for (;;) {
        while (s->out >= s->flushStart + s->windowSize) {
            int r = FlushWindow(s);
            if (r) return r;
        }
        if (in.avail >= FAST_IN) {
            InfFast f = {in.next, in.next + in.avail, s->bitBuf, s->bitCount, window,
                         window + s->out, window + s->flushStart + s->windowSize, s->windowSize, s->wrapped};
            int result = inf_FastSymbols(&f, tables, s->plainFastLoop);
            in.avail -= (uint32_t)(f.in - in.next);
            in.next = f.in;
            s->bitBuf = f.bitBuf;
            s->bitCount = f.bitCount;
            s->out = (uint32_t)(f.out - window);
            if (result != INF_FAST_MORE) return result;
            continue;
        }

        uint32_t e = CarefulEntry(s, lc, HUFF_LITLEN);
        if (s->starved) return INF_INPUT_ENDED;
        if (e == 0) return INF_BAD_LITERAL;
        if (e & HUFF_LITERAL) {
            window[s->out++] = huff_Literal(e);
            continue;
        }
        if (e & HUFF_END) return 0;
        if (e & HUFF_EXCEPTION) return INF_BAD_LITERAL;
        uint32_t len = (e >> 16) + Bits(s, e & 0xFF);
        e = CarefulEntry(s, dc, HUFF_DIST);
        if (e == 0 || (e & HUFF_EXCEPTION)) return INF_BAD_DISTANCE;
        uint32_t dist = (e >> 16) + Bits(s, e & 0xFF);
        if (s->starved) return INF_INPUT_ENDED;
        if (!inf_FixDistance(&dist, s->out, s->windowSize, s->wrapped)) return INF_DISTANCE_TOO_FAR;
        inf_CopyMatch(window + s->out, dist, len);
        s->out += len;
    }
}

// ---- blocks ----

int Stored(InfState *s) {
    s->bitBuf >>= s->bitCount & 7;
    s->bitCount -= s->bitCount & 7;
    GiveBack(s);
    uint32_t len = NextByte(s);
    len |= (uint32_t)NextByte(s) << 8;
    uint32_t nlen = NextByte(s);
    nlen |= (uint32_t)NextByte(s) << 8;
    if (s->starved) return INF_INPUT_ENDED;
    if ((len ^ 0xFFFF) != nlen) return INF_STORED_LENGTH;
    InfInput &in = s->input;
    while (len) {
        while (s->out >= s->flushStart + s->windowSize) {
            int r = FlushWindow(s);
            if (r) return r;
        }
        uint32_t room = s->flushStart + s->windowSize - s->out;
        if (in.avail == 0) {
            s->window[s->out++] = NextByte(s);
            len--;
            if (s->starved) return INF_INPUT_ENDED;
            continue;
        }
        uint32_t n = len;
        if (n > room) n = room;
        if (n > in.avail) n = in.avail;
        memcpy(s->window + s->out, in.next, n);
        in.next += n;
        in.avail -= n;
        s->out += n;
        len -= n;
    }
    return 0;
}

int FixedBlock(InfState *s) {
    const FixedCodes &fixed = Fixed();
    return DecodeSymbols(s, fixed.lit, fixed.dist, &fixed.tables);
}

int DynamicBlock(InfState *s) {
    InfCodes &c = s->codes;
    c.lit.table = c.tables.lit;
    c.dist.table = c.tables.dist;
    c.lengths.table = c.lengthsTable;
    uint8_t lengths[MAX_LCODES + MAX_DCODES];
    int nlen = (int)Bits(s, 5) + 257;
    int ndist = (int)Bits(s, 5) + 1;
    int ncode = (int)Bits(s, 4) + 4;
    for (int i = 0; i < ncode; i++) lengths[lengthOrder[i]] = (uint8_t)Bits(s, 3);
    for (int i = ncode; i < MAX_CLCODES; i++) lengths[lengthOrder[i]] = 0;
    if (s->starved) return INF_INPUT_ENDED;
    int err = huff_Build(&c.lengths, lengths, MAX_CLCODES, HUFF_LENGTHS, LENGTHS_BITS);
    if (err) return err == 2 ? INF_LENGTHS_OVERSUBSCRIBED : INF_LENGTHS_INCOMPLETE;
    if (c.lengths.count[0] == MAX_CLCODES) return INF_LENGTHS_INCOMPLETE;  // no code to read lengths with

    int index = 0, previous = 0;
    while (index < nlen + ndist) {
        int symbol = LengthSymbol(s);
        if (s->starved) return INF_INPUT_ENDED;
        if (symbol < 0) return INF_BAD_LENGTH_CODE;
        if (symbol < 16) {
            lengths[index++] = (uint8_t)symbol;
            previous = symbol;
            continue;
        }
        int repeat, value = 0;
        if (symbol == 16) {
            value = previous;
            repeat = 3 + (int)Bits(s, 2);
        } else if (symbol == 17) {
            repeat = 3 + (int)Bits(s, 3);
        } else {
            repeat = 11 + (int)Bits(s, 7);
        }
        if (symbol != 16) previous = 0;
        if (index + repeat > nlen + ndist) return INF_REPEAT_TOO_LONG;
        while (repeat--) lengths[index++] = (uint8_t)value;
    }

    err = huff_Build(&c.lit, lengths, nlen, HUFF_LITLEN, LIT_BITS);
    if (err) return err == 2 ? INF_LITERALS_OVERSUBSCRIBED : INF_LITERALS_INCOMPLETE;
    // Nothing could be decoded, not even the end of the block.
    if (c.lit.count[0] == nlen) return INF_LITERALS_INCOMPLETE;
    // An incomplete distance code is accepted (its missing codes fail when met); an
    // over-subscribed one has no meaning.
    if (huff_Build(&c.dist, lengths + nlen, ndist, HUFF_DIST, DIST_BITS) == 2) return INF_DISTANCES_OVERSUBSCRIBED;
    return DecodeSymbols(s, c.lit, c.dist, &c.tables);
}

}  // namespace

int zlib_Begin(InfState *s) {
    s->window = nullptr;
    s->starved = false;
    uint32_t cmf = NextByte(s);
    uint32_t flg = NextByte(s);
    if ((cmf >> 4) + 8 > 15 || (cmf * 256 + flg) % 31 != 0 || (cmf & 15) != 8 || (flg & 0x20))
        return INF_BAD_HEADER;
    s->windowSize = 1u << ((cmf >> 4) + 8);
    s->window = (uint8_t *)malloc(WINDOW_RUN * s->windowSize + WINDOW_SLACK);
    if (!s->window) return INF_NO_MEMORY;
    s->s1 = 1;
    s->s2 = 0;
    s->total = 0;
    s->trailer = 0;
    return 0;
}

int inf_Inflate(InfState *s) {
    s->bitBuf = 0;
    s->bitCount = 0;
    s->out = 0;
    s->flushStart = 0;
    s->wrapped = false;
    int err = 0, last;
    do {
        last = (int)Bits(s, 1);
        int type = (int)Bits(s, 2);
        if (s->starved) {
            err = INF_INPUT_ENDED;
            break;
        }
        if (type == 0)
            err = Stored(s);
        else if (type == 1)
            err = FixedBlock(s);
        else if (type == 2)
            err = DynamicBlock(s);
        else
            err = INF_BAD_BLOCK_TYPE;
    } while (!err && !last);
    if (!err) err = Flush(s, s->window + s->flushStart, s->out - s->flushStart);
    // Whatever went wrong once the data ran out came from fill bytes.
    if (err && err != INF_OUTPUT_FULL && s->starved) err = INF_INPUT_ENDED;
    GiveBack(s);
    return err;
}

int zlib_End(InfState *s) {
    if (!s->window) return 0;
    free(s->window);
    s->window = nullptr;
    uint32_t trailer = 0;
    for (int i = 0; i < 4; i++) trailer = trailer << 8 | NextByte(s);
    s->trailer = trailer;
    return s->checkAdler && trailer != inf_Adler(s) ? INF_BAD_ADLER : 0;
}

const char *inf_Failure(int code) {
    switch (code) {
    case INF_OK: return "";
    case INF_BAD_HEADER: return "a bad zlib header";
    case INF_NO_MEMORY: return "out of memory for the window";
    case INF_INPUT_ENDED: return "the compressed data ends too early";
    case INF_BAD_BLOCK_TYPE: return "a block of type 3";
    case INF_STORED_LENGTH: return "a stored block whose length check fails";
    case INF_LENGTHS_OVERSUBSCRIBED: return "an over-subscribed code-length code";
    case INF_LENGTHS_INCOMPLETE: return "an incomplete code-length code";
    case INF_BAD_LENGTH_CODE: return "bits that are no code of the code-length code";
    case INF_REPEAT_TOO_LONG: return "a code-length repeat past the declared lengths";
    case INF_LITERALS_OVERSUBSCRIBED: return "an over-subscribed literal/length code";
    case INF_LITERALS_INCOMPLETE: return "an incomplete literal/length code";
    case INF_DISTANCES_OVERSUBSCRIBED: return "an over-subscribed distance code";
    case INF_BAD_LITERAL: return "bits that are no literal or length";
    case INF_BAD_DISTANCE: return "bits that are no distance";
    case INF_DISTANCE_TOO_FAR: return "a distance before the first byte";
    case INF_OUTPUT_FULL: return "more data than there is room for";
    case INF_BAD_ADLER: return "an Adler-32 trailer that does not match";
    default: return nullptr;
    }
}
