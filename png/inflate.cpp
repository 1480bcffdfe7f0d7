// zlib/DEFLATE decoding: one stream at a time, table-driven, output through one window.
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

InfInput infInput;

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

InfTables dynamicTables, fixedTables;
uint32_t lengthsTable[1 << LENGTHS_BITS];

HuffCode litCode = {{}, {}, dynamicTables.lit, 0};
HuffCode distCode = {{}, {}, dynamicTables.dist, 0};
HuffCode lengthsCode = {{}, {}, lengthsTable, 0};
HuffCode fixLitCode = {{}, {}, fixedTables.lit, 0};
HuffCode fixDistCode = {{}, {}, fixedTables.dist, 0};
bool fixedReady = false;

const uint8_t lengthOrder[MAX_CLCODES] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct Stream {
    uint64_t bitBuf;  // bits above bitCount may hold the next input bits, or be zero
    unsigned bitCount;
    uint8_t *window;  // WINDOW_RUN * windowSize + WINDOW_SLACK bytes
    uint32_t windowSize;
    uint32_t out;         // output position in window
    uint32_t flushStart;  // first byte not yet flushed: 0, then at least windowSize
    bool wrapped;         // a whole window was flushed: every window byte is real output
    bool starved;         // the source handed out more fill bytes than any stream needs
    uint32_t s1, s2, total, trailer;
    InfSink sink;
} st;

// ---- input ----

uint8_t NextByte() {
    if (infInput.avail) {
        infInput.avail--;
        return *infInput.next++;
    }
    uint8_t b = infInput.more();
    if (infInput.fill > INF_FILL_LIMIT) st.starved = true;
    return b;
}

void Need(unsigned n) {
    if (st.bitCount >= n) return;
    st.bitBuf &= ((uint64_t)1 << st.bitCount) - 1;
    do {
        st.bitBuf |= (uint64_t)NextByte() << st.bitCount;
        st.bitCount += 8;
    } while (st.bitCount < n);
}

uint32_t Bits(unsigned n) {
    Need(n);
    uint32_t v = (uint32_t)(st.bitBuf & (((uint64_t)1 << n) - 1));
    st.bitBuf >>= n;
    st.bitCount -= n;
    return v;
}

// Whole bytes still in the bit buffer came from the current piece (the fast paths take bytes
// from it alone, the careful path only when a code needs them), so they go back to it.
void GiveBack() {
    unsigned bytes = st.bitCount >> 3;
    infInput.next -= bytes;
    infInput.avail += bytes;
    st.bitBuf = 0;
    st.bitCount = 0;
}

// The next n bits (n at most 32) without taking them; false when the current piece ends first.
bool Peek(unsigned n, uint32_t *bits) {
    unsigned have = st.bitCount;
    uint64_t v = st.bitBuf & (((uint64_t)1 << have) - 1);  // have is at most 63
    const uint8_t *p = infInput.next;
    uint32_t left = infInput.avail;
    for (; have < n; have += 8, left--) {
        if (left == 0) return false;
        v |= (uint64_t)*p++ << have;
    }
    *bits = (uint32_t)v;
    return true;
}

// One symbol, one bit at a time; -1 when the bits match no code.
int SlowDecode(const HuffCode &h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= HUFF_MAX_BITS; len++) {
        code |= (int)Bits(1);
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
uint32_t CarefulEntry(const HuffCode &h, HuffKind kind) {
    uint32_t v;
    if (Peek(h.bits, &v)) {
        uint32_t e = h.table[v & ((1u << h.bits) - 1)];
        unsigned taken = 0;
        bool found = true;
        if (!(e & HUFF_LITERAL) && (e & HUFF_SUBTABLE)) {
            unsigned subBits = (e >> 8) & 0xF;
            found = Peek(h.bits + subBits, &v);
            e = h.table[(e >> 16) + ((v >> h.bits) & ((1u << subBits) - 1))];
            taken = h.bits;
        }
        if (found && (e & HUFF_LITERAL)) {
            Bits(taken + huff_LiteralBits(e));  // the first literal of a pair alone
            return huff_Entry(kind, huff_Literal(e), 0);
        }
        if (found && (e & (HUFF_EXCEPTION | HUFF_END)) != HUFF_EXCEPTION) {
            unsigned codeBits = (e >> 8) & 0xF;
            Bits(taken + codeBits);
            return (e & ~0xFFFu) | (huff_Bits(e) - codeBits);
        }
    }
    int symbol = SlowDecode(h);
    return symbol < 0 ? 0 : huff_Entry(kind, symbol, 0);
}

// The next symbol of the code-length code, or -1 when no code matches. While 8 bytes of the
// piece are at hand, they are taken into the bit buffer at once and the symbol looked up: the
// whole bytes it does not use go back to the piece with the rest (GiveBack), or are used by
// the block that follows.
int LengthSymbol() {
    if (infInput.avail >= 8) {
        uint64_t word;
        memcpy(&word, infInput.next, 8);
        st.bitBuf |= word << st.bitCount;
        unsigned bytes = (63 - st.bitCount) >> 3;
        infInput.next += bytes;
        infInput.avail -= bytes;
        st.bitCount |= 56;
        uint32_t e = lengthsCode.table[st.bitBuf & ((1u << LENGTHS_BITS) - 1)];
        if (e & HUFF_LITERAL) {
            st.bitBuf >>= huff_LiteralBits(e);
            st.bitCount -= huff_LiteralBits(e);
            return huff_Literal(e);
        }
    }
    uint32_t e = CarefulEntry(lengthsCode, HUFF_LENGTHS);
    return e ? huff_Literal(e) : -1;
}

// ---- output ----

// Flushes the completed window; slides when the run has no room for the next one.
int FlushWindow() {
    int result = inf_Flush(st.window + st.flushStart, st.windowSize);
    st.wrapped = true;
    st.flushStart += st.windowSize;
    if (st.flushStart + st.windowSize > WINDOW_RUN * st.windowSize) {
        uint32_t keep = st.flushStart - st.windowSize;  // the first byte matches may still reach
        memmove(st.window, st.window + keep, st.out - keep);
        st.out -= keep;
        st.flushStart = st.windowSize;
    }
    return result;
}

// Decodes literal/length and distance symbols up to the end of the block. Every complete
// window is flushed before the next symbol: with a 256-byte window a 258-byte match outgrows
// it, and runs of them would otherwise leave the output ever further ahead of the flushes,
// past the end of the run.
int DecodeSymbols(const HuffCode &lc, const HuffCode &dc, const InfTables *tables) {
    uint8_t *window = st.window;
    for (;;) {
        while (st.out >= st.flushStart + st.windowSize) {
            int r = FlushWindow();
            if (r) return r;
        }
        if (infInput.avail >= FAST_IN) {
            InfFast f = {infInput.next, infInput.next + infInput.avail, st.bitBuf, st.bitCount, window,
                         window + st.out, window + st.flushStart + st.windowSize, st.windowSize, st.wrapped};
            int result = inf_FastSymbols(&f, tables);
            infInput.avail -= (uint32_t)(f.in - infInput.next);
            infInput.next = f.in;
            st.bitBuf = f.bitBuf;
            st.bitCount = f.bitCount;
            st.out = (uint32_t)(f.out - window);
            if (result >= 0) return result;
            continue;
        }

        uint32_t e = CarefulEntry(lc, HUFF_LITLEN);
        if (st.starved || e == 0) return INF_BAD_DATA;
        if (e & HUFF_LITERAL) {
            window[st.out++] = huff_Literal(e);
            continue;
        }
        if (e & HUFF_END) return 0;
        if (e & HUFF_EXCEPTION) return INF_BAD_DATA;
        uint32_t len = (e >> 16) + Bits(e & 0xFF);
        e = CarefulEntry(dc, HUFF_DIST);
        if (e == 0 || (e & HUFF_EXCEPTION)) return INF_BAD_DATA;
        uint32_t dist = (e >> 16) + Bits(e & 0xFF);
        if (st.starved || !inf_FixDistance(&dist, st.out, st.windowSize, st.wrapped)) return INF_BAD_DATA;
        inf_CopyMatch(window + st.out, dist, len);
        st.out += len;
    }
}

// ---- blocks ----

int Stored() {
    st.bitBuf >>= st.bitCount & 7;
    st.bitCount -= st.bitCount & 7;
    GiveBack();
    uint32_t len = NextByte();
    len |= (uint32_t)NextByte() << 8;
    uint32_t nlen = NextByte();
    nlen |= (uint32_t)NextByte() << 8;
    if (st.starved || (len ^ 0xFFFF) != nlen) return INF_BAD_DATA;
    while (len) {
        while (st.out >= st.flushStart + st.windowSize) {
            int r = FlushWindow();
            if (r) return r;
        }
        uint32_t room = st.flushStart + st.windowSize - st.out;
        if (infInput.avail == 0) {
            st.window[st.out++] = NextByte();
            len--;
            if (st.starved) return INF_BAD_DATA;
            continue;
        }
        uint32_t n = len;
        if (n > room) n = room;
        if (n > infInput.avail) n = infInput.avail;
        memcpy(st.window + st.out, infInput.next, n);
        infInput.next += n;
        infInput.avail -= n;
        st.out += n;
        len -= n;
    }
    return 0;
}

int Fixed() {
    if (!fixedReady) {
        uint8_t lengths[FIX_LCODES];
        int i = 0;
        for (; i < 144; i++) lengths[i] = 8;
        for (; i < 256; i++) lengths[i] = 9;
        for (; i < 280; i++) lengths[i] = 7;
        for (; i < FIX_LCODES; i++) lengths[i] = 8;
        huff_Build(&fixLitCode, lengths, FIX_LCODES, HUFF_LITLEN, LIT_BITS);
        for (i = 0; i < FIX_DCODES; i++) lengths[i] = 5;
        huff_Build(&fixDistCode, lengths, FIX_DCODES, HUFF_DIST, DIST_BITS);  // incomplete, as meant
        fixedReady = true;
    }
    return DecodeSymbols(fixLitCode, fixDistCode, &fixedTables);
}

int Dynamic() {
    uint8_t lengths[MAX_LCODES + MAX_DCODES];
    int nlen = (int)Bits(5) + 257;
    int ndist = (int)Bits(5) + 1;
    int ncode = (int)Bits(4) + 4;
    for (int i = 0; i < ncode; i++) lengths[lengthOrder[i]] = (uint8_t)Bits(3);
    for (int i = ncode; i < MAX_CLCODES; i++) lengths[lengthOrder[i]] = 0;
    if (st.starved) return INF_BAD_DATA;
    int err = huff_Build(&lengthsCode, lengths, MAX_CLCODES, HUFF_LENGTHS, LENGTHS_BITS);
    if (err) return err;
    if (lengthsCode.count[0] == MAX_CLCODES) return INF_BAD_DATA;  // no code to read lengths with

    int index = 0, previous = 0;
    while (index < nlen + ndist) {
        int symbol = LengthSymbol();
        if (st.starved || symbol < 0) return INF_BAD_DATA;
        if (symbol < 16) {
            lengths[index++] = (uint8_t)symbol;
            previous = symbol;
            continue;
        }
        int repeat, value = 0;
        if (symbol == 16) {
            value = previous;
            repeat = 3 + (int)Bits(2);
        } else if (symbol == 17) {
            repeat = 3 + (int)Bits(3);
        } else {
            repeat = 11 + (int)Bits(7);
        }
        if (symbol != 16) previous = 0;
        if (index + repeat > nlen + ndist) return INF_BAD_DATA;
        while (repeat--) lengths[index++] = (uint8_t)value;
    }

    err = huff_Build(&litCode, lengths, nlen, HUFF_LITLEN, LIT_BITS);
    if (err) return err;
    if (litCode.count[0] == nlen) return INF_BAD_DATA;  // nothing could be decoded, not even the end
    // An incomplete distance code is accepted (its missing codes fail when met); an
    // over-subscribed one has no meaning.
    if (huff_Build(&distCode, lengths + nlen, ndist, HUFF_DIST, DIST_BITS) == 2) return INF_BAD_DATA;
    err = DecodeSymbols(litCode, distCode, &dynamicTables);
    return err > 0 ? INF_BAD_DATA : err;
}

}  // namespace

static bool keepAdler = false;

void inf_SetSink(InfSink sink) { st.sink = sink; }

void inf_KeepAdler(int keep) { keepAdler = keep != 0; }

int inf_Flush(const uint8_t *data, uint32_t n) {
    if (n == 0) return 0;
    // The PNG reader never compares the sum with the trailer: it is worked out only when asked.
    if (keepAdler) adler_Update(&st.s1, &st.s2, data, n);
    st.total += n;
    return st.sink ? st.sink(data, n) : 0;
}

int zlib_Begin(void) {
    uint32_t cmf = NextByte();
    uint32_t flg = NextByte();
    if ((cmf >> 4) + 8 > 15 || (cmf * 256 + flg) % 31 != 0 || (cmf & 15) != 8 || (flg & 0x20))
        return ZLIB_BAD_HEADER;
    free(st.window);
    st.windowSize = 1u << ((cmf >> 4) + 8);
    st.window = (uint8_t *)malloc(WINDOW_RUN * st.windowSize + WINDOW_SLACK);
    if (!st.window) return ZLIB_NO_MEMORY;
    st.s1 = 1;
    st.s2 = 0;
    st.total = 0;
    st.starved = false;
    return 0;
}

int inf_Inflate(void) {
    st.bitBuf = 0;
    st.bitCount = 0;
    st.out = 0;
    st.flushStart = 0;
    st.wrapped = false;
    int err = 0, last;
    do {
        last = (int)Bits(1);
        int type = (int)Bits(2);
        if (st.starved) {
            err = INF_BAD_DATA;
            break;
        }
        if (type == 0)
            err = Stored();
        else if (type == 1)
            err = Fixed();
        else if (type == 2)
            err = Dynamic();
        else
            err = INF_BAD_BLOCK;
    } while (!err && !last);
    if (!err) err = inf_Flush(st.window + st.flushStart, st.out - st.flushStart);
    GiveBack();
    return err;
}

void zlib_End(void) {
    if (!st.window) return;
    free(st.window);
    st.window = nullptr;
    uint32_t trailer = 0;
    for (int i = 0; i < 4; i++) trailer = trailer << 8 | NextByte();
    st.trailer = trailer;  // compared by nobody: a damaged trailer changes nothing
}

uint32_t inf_TotalOut(void) { return st.total; }
uint32_t inf_WindowSize(void) { return st.windowSize; }
uint32_t inf_Adler(void) { return st.s2 << 16 | st.s1; }
uint32_t inf_Trailer(void) { return st.trailer; }
