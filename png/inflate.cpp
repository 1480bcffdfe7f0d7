// zlib/DEFLATE decoding: one stream at a time, table-driven, output through one window.
//
// The window is held as a run of 2 * windowSize bytes (plus slack for word copies): the last
// windowSize bytes written stay directly behind the output position, so a match never wraps;
// whenever another windowSize bytes are complete they go to the sink, and the older half is
// slid down. The sink thus sees exactly the pieces a circular window of windowSize would give.
//
// Symbols are decoded two ways that must agree: a fast path (bit buffer refilled 8 bytes at a
// time, primary table plus second-level tables) while at least 8 input bytes are at hand, and
// a bit-at-a-time canonical decoder near the end of a piece, which never takes a byte more
// than the code needs, so the stream's end and its trailer are found where they lie.
#include "png/inflate.h"

#include <cstdlib>
#include <cstring>

#include "png/checksum.h"

InfInput infInput;

namespace {

enum {
    MAX_BITS = 15,     // longest code
    MAX_LCODES = 288,  // literal/length codes a dynamic block may declare
    MAX_DCODES = 32,   // distance codes a dynamic block may declare
    MAX_CLCODES = 19,  // code-length codes
    FIX_LCODES = 288,
    FIX_DCODES = 30,
    LEN_BITS = 9,  // primary table widths
    DIST_BITS = 6,
    FIX_LEN_BITS = 7,
    FIX_DIST_BITS = 5,
    MAX_MATCH = 258,
    WINDOW_SLACK = MAX_MATCH + 64,  // room past the flush point for one match and word copies
    FAST_IN = 8,                    // input bytes the fast path needs for one refill
};

// A table entry: bits 0-7 bits to drop, 8-11 extra bits (or second-level width), 12-14 kind,
// 16-30 value (literal, base, or offset of the second-level table), bit 31 set for literals
// alone, so the hot test is a sign test.
enum : uint32_t {
    E_LIT = 0x80000000u,
    E_BASE = 1u << 12,
    E_END = 2u << 12,
    E_SUB = 3u << 12,
    E_BAD = 4u << 12,
    E_KIND = 0x7000u,
};

inline bool IsLiteral(uint32_t e) { return (int32_t)e < 0; }

enum CodeKind { CODE_LITLEN, CODE_DIST, CODE_LENGTHS };

const uint16_t lengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t distBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                               33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t distExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const uint8_t lengthOrder[MAX_CLCODES] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Largest table: the primary part plus one second-level table of the widest size per symbol.
constexpr int TableSize(int symbols, int bits) { return (1 << bits) + symbols * (1 << (MAX_BITS - bits)); }

struct HuffCode {
    uint16_t count[MAX_BITS + 1];  // codes per length
    uint16_t symbol[MAX_LCODES];   // symbols in canonical order
    uint32_t *table;
    uint32_t mask;  // primary width as a mask
};

uint32_t litTable[TableSize(MAX_LCODES, LEN_BITS)];
uint32_t distTable[TableSize(MAX_DCODES, DIST_BITS)];
uint32_t lengthsTable[1 << 7];
uint32_t fixLitTable[TableSize(FIX_LCODES, FIX_LEN_BITS)];
uint32_t fixDistTable[TableSize(MAX_DCODES, FIX_DIST_BITS)];

HuffCode litCode = {{}, {}, litTable, 0};
HuffCode distCode = {{}, {}, distTable, 0};
HuffCode lengthsCode = {{}, {}, lengthsTable, 0};
HuffCode fixLitCode = {{}, {}, fixLitTable, 0};
HuffCode fixDistCode = {{}, {}, fixDistTable, 0};
bool fixedReady = false;

struct Stream {
    uint64_t bitBuf;  // bits above bitCount may hold the next input bits, or be zero
    unsigned bitCount;
    uint8_t *window;  // 2 * windowSize + WINDOW_SLACK bytes
    uint32_t windowSize;
    uint32_t out;         // output position in window
    uint32_t flushStart;  // first byte not yet flushed: 0, then windowSize for good
    bool wrapped;         // a whole window was flushed: every window byte is real output
    bool starved;         // the source handed out more fill bytes than any stream needs
    uint32_t s1, s2, total, trailer;
    InfSink sink;
} st;

uint32_t Entry(CodeKind kind, int symbol, unsigned bits) {
    switch (kind) {
    case CODE_LENGTHS:
        return (uint32_t)symbol << 16 | E_LIT | bits;
    case CODE_DIST:
        if (symbol >= 30) return E_BAD;  // no base value exists for 30 and 31
        return (uint32_t)distBase[symbol] << 16 | E_BASE | (uint32_t)distExtra[symbol] << 8 | bits;
    default:
        if (symbol < 256) return (uint32_t)symbol << 16 | E_LIT | bits;
        if (symbol == 256) return E_END | bits;
        if (symbol > 285) return E_BAD;
        return (uint32_t)lengthBase[symbol - 257] << 16 | E_BASE | (uint32_t)lengthExtra[symbol - 257] << 8 |
               bits;
    }
}

uint32_t Reverse(uint32_t code, unsigned bits) {
    uint32_t r = 0;
    for (unsigned i = 0; i < bits; i++, code >>= 1) r = (r << 1) | (code & 1);
    return r;
}

// Builds the canonical code of the lengths. 0, or 1 when incomplete (unless its longest code
// is 1 bit), or 2 when over-subscribed. All-zero lengths give an empty code (every entry bad).
int Build(HuffCode *h, const uint8_t *length, int n, CodeKind kind, unsigned bits) {
    memset(h->count, 0, sizeof h->count);
    for (int i = 0; i < n; i++) h->count[length[i]]++;
    h->mask = (1u << bits) - 1;
    for (uint32_t i = 0; i <= h->mask; i++) h->table[i] = E_BAD;
    if (h->count[0] == n) return 0;
    int left = 1, maxLen = 0;
    for (int len = 1; len <= MAX_BITS; len++) {
        left = (left << 1) - h->count[len];
        if (left < 0) return 2;
        if (h->count[len]) maxLen = len;
    }
    uint16_t offset[MAX_BITS + 2];
    uint32_t next[MAX_BITS + 2];
    offset[1] = 0;
    next[1] = 0;
    for (int len = 1; len <= MAX_BITS; len++) {
        offset[len + 1] = offset[len] + h->count[len];
        next[len + 1] = (next[len] + h->count[len]) << 1;
    }
    for (int i = 0; i < n; i++)
        if (length[i]) h->symbol[offset[length[i]]++] = (uint16_t)i;

    // Codes longer than the primary width share second-level tables by their first bits; the
    // canonical order keeps each group together, its last code being its longest.
    uint8_t groupLen[1 << LEN_BITS] = {};
    uint16_t groupAt[1 << LEN_BITS];
    int index = 0;
    uint32_t code[MAX_BITS + 2];
    memcpy(code, next, sizeof code);
    for (int len = 1; len <= maxLen; len++)
        for (int k = 0; k < h->count[len]; k++, code[len]++)
            if ((unsigned)len > bits) groupLen[code[len] >> (len - bits)] = (uint8_t)len;
    uint32_t used = h->mask + 1;
    for (int len = 1; len <= maxLen; len++) {
        for (int k = 0; k < h->count[len]; k++, index++) {
            uint32_t c = next[len]++;
            int symbol = h->symbol[index];
            if ((unsigned)len <= bits) {
                uint32_t e = Entry(kind, symbol, len);
                for (uint32_t i = Reverse(c, len); i <= h->mask; i += 1u << len) h->table[i] = e;
                continue;
            }
            uint32_t prefix = c >> (len - bits);
            unsigned subBits = groupLen[prefix] - bits;
            uint32_t slot = Reverse(prefix, bits);
            if (IsLiteral(h->table[slot]) || (h->table[slot] & E_KIND) != E_SUB) {
                groupAt[prefix] = (uint16_t)used;
                for (uint32_t i = 0; i < (1u << subBits); i++) h->table[used + i] = E_BAD;
                h->table[slot] = used << 16 | E_SUB | subBits << 8 | bits;
                used += 1u << subBits;
            }
            unsigned rest = len - bits;
            uint32_t e = Entry(kind, symbol, rest);
            uint32_t *sub = h->table + groupAt[prefix];
            for (uint32_t i = Reverse(c & ((1u << rest) - 1), rest); i < (1u << subBits); i += 1u << rest)
                sub[i] = e;
        }
    }
    return (left > 0 && maxLen != 1) ? 1 : 0;
}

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

// Whole bytes still in the bit buffer came from the current piece (the slow path only takes a
// byte when a code needs it), so they go back to it.
void GiveBack() {
    unsigned bytes = st.bitCount >> 3;
    infInput.next -= bytes;
    infInput.avail += bytes;
    st.bitBuf = 0;
    st.bitCount = 0;
}

// One symbol, one bit at a time; -1 when the bits match no code.
int SlowDecode(const HuffCode &h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= MAX_BITS; len++) {
        code |= (int)Bits(1);
        int count = h.count[len];
        if (code - count < first) return h.symbol[index + (code - first)];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return -1;
}

// ---- output ----

// Flushes the completed window and slides the older half out.
int FlushWindow() {
    int result = inf_Flush(st.window + st.flushStart, st.windowSize);
    st.wrapped = true;
    if (st.flushStart == 0) {
        st.flushStart = st.windowSize;
    } else {
        memmove(st.window, st.window + st.windowSize, st.out - st.windowSize);
        st.out -= st.windowSize;
    }
    return result;
}

// Copies a match of len bytes from dist back; dist is at most the output position. Word copies
// may write up to 7 bytes past the match, into space not yet written.
inline void CopyMatch(uint8_t *dst, uint32_t dist, uint32_t len) {
    const uint8_t *src = dst - dist;
    uint8_t *end = dst + len;
    if (dist >= 8) {
        do {
            memcpy(dst, src, 8);
            dst += 8;
            src += 8;
        } while (dst < end);
    } else if (dist == 1) {
        memset(dst, *src, len);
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

// A distance before the stream's first byte is an error; one beyond a small window reads
// where a circular window of that size would.
inline bool FixDistance(uint32_t *dist, uint32_t out) {
    if (*dist <= out && *dist <= st.windowSize) return true;
    if (!st.wrapped) return false;
    *dist = ((*dist - 1) & (st.windowSize - 1)) + 1;
    return true;
}

// The fast path: runs while at least 8 input bytes are at hand and the output has not reached
// the flush point; returns 0 at the end of the block, INF_BAD_DATA, or -1 when it stopped for
// input or output. Everything lives in locals (the table widths are constants) so that the
// loop keeps its state in registers. A refill leaves at least 56 bits: enough for a length,
// a distance and their extra bits (48), or three literals. The entry for the next bits is
// looked up before it is needed; a refill only adds bits above it.
template <unsigned LBITS, unsigned DBITS>
int FastSymbols(const uint32_t *lt, const uint32_t *dt) {
    constexpr uint32_t lmask = (1u << LBITS) - 1, dmask = (1u << DBITS) - 1;
    const uint8_t *in = infInput.next;
    const uint8_t *const inLast = in + infInput.avail - FAST_IN;  // last place a word load may start
    uint64_t bb = st.bitBuf;
    unsigned bc = st.bitCount;
    uint8_t *const window = st.window;
    uint8_t *out = window + st.out;
    uint8_t *const limit = window + st.flushStart + st.windowSize;
    int result = -1;
#define INF_REFILL()                         \
    do {                                     \
        uint64_t word;                       \
        memcpy(&word, in, 8);                \
        bb |= word << bc;                    \
        in += (63 - bc) >> 3;                \
        bc |= 56;                            \
    } while (0)
#define INF_DROP(n) \
    do {            \
        bb >>= (n); \
        bc -= (n);  \
    } while (0)
    INF_REFILL();
    uint32_t e = lt[bb & lmask];
    for (;;) {
        if (IsLiteral(e)) {
            INF_DROP(e & 0xFF);
            *out++ = (uint8_t)(e >> 16);
            e = lt[bb & lmask];
            if (IsLiteral(e)) {
                INF_DROP(e & 0xFF);
                *out++ = (uint8_t)(e >> 16);
                e = lt[bb & lmask];
                if (IsLiteral(e)) {
                    INF_DROP(e & 0xFF);
                    *out++ = (uint8_t)(e >> 16);
                    e = lt[bb & lmask];
                }
            }
            if (in > inLast || out >= limit) break;
            INF_REFILL();
            continue;
        }
        if ((e & E_KIND) == E_SUB) {
            INF_DROP(e & 0xFF);
            e = lt[(e >> 16) + (bb & ((1u << ((e >> 8) & 0xF)) - 1))];
            if (IsLiteral(e)) {
                INF_DROP(e & 0xFF);
                *out++ = (uint8_t)(e >> 16);
                e = lt[bb & lmask];
                if (in > inLast || out >= limit) break;
                INF_REFILL();
                continue;
            }
        }
        if ((e & E_KIND) != E_BASE) {
            INF_DROP(e & 0xFF);
            result = (e & E_KIND) == E_END ? 0 : INF_BAD_DATA;
            break;
        }
        INF_DROP(e & 0xFF);
        unsigned extra = (e >> 8) & 0xF;
        uint32_t len = (e >> 16) + (uint32_t)(bb & ((1u << extra) - 1));
        INF_DROP(extra);

        e = dt[bb & dmask];
        if ((e & E_KIND) == E_SUB) {
            INF_DROP(e & 0xFF);
            e = dt[(e >> 16) + (bb & ((1u << ((e >> 8) & 0xF)) - 1))];
        }
        if ((e & E_KIND) != E_BASE) {
            result = INF_BAD_DATA;
            break;
        }
        INF_DROP(e & 0xFF);
        extra = (e >> 8) & 0xF;
        uint32_t dist = (e >> 16) + (uint32_t)(bb & ((1u << extra) - 1));
        INF_DROP(extra);
        e = lt[bb & lmask];
        if (!FixDistance(&dist, (uint32_t)(out - window))) {
            result = INF_BAD_DATA;
            break;
        }
        CopyMatch(out, dist, len);
        out += len;
        if (in > inLast || out >= limit) break;
        INF_REFILL();
    }
#undef INF_REFILL
#undef INF_DROP
    bc &= 63;
    infInput.avail -= (uint32_t)(in - infInput.next);
    infInput.next = in;
    st.bitBuf = bb;
    st.bitCount = bc;
    st.out = (uint32_t)(out - window);
    return result;
}

// Decodes literal/length and distance symbols up to the end of the block.
int DecodeSymbols(const HuffCode &lc, const HuffCode &dc) {
    const bool fixed = lc.mask == (1u << FIX_LEN_BITS) - 1;
    uint8_t *window = st.window;
    for (;;) {
        if (st.out >= st.flushStart + st.windowSize) {
            int r = FlushWindow();
            if (r) return r;
        }
        if (infInput.avail >= FAST_IN) {
            int result = fixed ? FastSymbols<FIX_LEN_BITS, FIX_DIST_BITS>(lc.table, dc.table)
                               : FastSymbols<LEN_BITS, DIST_BITS>(lc.table, dc.table);
            if (result >= 0) return result;
            continue;
        }

        int symbol = SlowDecode(lc);
        if (st.starved || symbol < 0) return INF_BAD_DATA;
        if (symbol < 256) {
            window[st.out++] = (uint8_t)symbol;
            continue;
        }
        if (symbol == 256) return 0;
        if (symbol > 285) return INF_BAD_DATA;
        uint32_t len = lengthBase[symbol - 257] + Bits(lengthExtra[symbol - 257]);
        symbol = SlowDecode(dc);
        if (symbol < 0 || symbol >= 30) return INF_BAD_DATA;
        uint32_t dist = distBase[symbol] + Bits(distExtra[symbol]);
        if (st.starved || !FixDistance(&dist, st.out)) return INF_BAD_DATA;
        CopyMatch(window + st.out, dist, len);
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
        if (st.out >= st.flushStart + st.windowSize) {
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
        Build(&fixLitCode, lengths, FIX_LCODES, CODE_LITLEN, FIX_LEN_BITS);
        for (i = 0; i < FIX_DCODES; i++) lengths[i] = 5;
        Build(&fixDistCode, lengths, FIX_DCODES, CODE_DIST, FIX_DIST_BITS);  // incomplete, as meant
        fixedReady = true;
    }
    return DecodeSymbols(fixLitCode, fixDistCode);
}

int Dynamic() {
    uint8_t lengths[MAX_LCODES + MAX_DCODES];
    int nlen = (int)Bits(5) + 257;
    int ndist = (int)Bits(5) + 1;
    int ncode = (int)Bits(4) + 4;
    for (int i = 0; i < ncode; i++) lengths[lengthOrder[i]] = (uint8_t)Bits(3);
    for (int i = ncode; i < MAX_CLCODES; i++) lengths[lengthOrder[i]] = 0;
    if (st.starved) return INF_BAD_DATA;
    int err = Build(&lengthsCode, lengths, MAX_CLCODES, CODE_LENGTHS, 7);
    if (err) return err;
    if (lengthsCode.count[0] == MAX_CLCODES) return INF_BAD_DATA;  // no code to read lengths with

    int index = 0, previous = 0;
    while (index < nlen + ndist) {
        int symbol = SlowDecode(lengthsCode);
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

    err = Build(&litCode, lengths, nlen, CODE_LITLEN, LEN_BITS);
    if (err) return err;
    if (litCode.count[0] == nlen) return INF_BAD_DATA;  // nothing could be decoded, not even the end
    // An incomplete distance code is accepted (its missing codes fail when met); an
    // over-subscribed one has no meaning.
    if (Build(&distCode, lengths + nlen, ndist, CODE_DIST, DIST_BITS) == 2) return INF_BAD_DATA;
    err = DecodeSymbols(litCode, distCode);
    return err > 0 ? INF_BAD_DATA : err;
}

}  // namespace

void inf_SetSink(InfSink sink) { st.sink = sink; }

int inf_Flush(const uint8_t *data, uint32_t n) {
    if (n == 0) return 0;
    adler_Update(&st.s1, &st.s2, data, n);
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
    st.window = (uint8_t *)malloc(2 * st.windowSize + WINDOW_SLACK);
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
