// The decompressor's fast loop: one table lookup per literal pair, literal, length or distance
// (extra bits included in the same shift), a 64-bit bit buffer refilled 8 bytes at a time
// without branches, and up to three literal entries per refill. Everything lives in locals so
// that the loop keeps its state in registers.
//
// Bits: a refill leaves 56 to 63 bits. A literal/length entry takes at most 15 + 5 bits (a
// pair at most 11). Three literal entries and the lookup of the next entry (11 bits) fit; after
// one or two of them a length (at most 20 bits) still fits. Unless 15 + 13 + 11 bits are left
// after the length, the loop refills before taking the distance (at most 15 + 13 bits), which
// leaves enough for the lookup of the next entry. Each entry is looked up before it is needed;
// a refill only adds bits above those it was looked up with.
//
// Input: a round (from one check of the input and output to the next) starts with at least
// FAST_IN bytes left and refills twice at most. Output: a round starts before the limit and
// writes at most six literals, or up to four literals and then, if still before the limit, one
// match.
#include "png/inflate_fast.h"

#include "png/huffman.h"
#include "png/inflate_codes.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define INF_BMI2 1
#endif

namespace {

inline bool IsLiteral(uint32_t e) { return (int32_t)e < 0; }

// A literal entry's one or two literals: both bytes are stored, the position moves by the count.
inline uint8_t *PutLiterals(uint8_t *out, uint32_t e) {
    const uint16_t two = (uint16_t)(e >> 8);
    memcpy(out, &two, 2);
    return out + huff_Literals(e);
}

// CHECK: distances are checked. Once a whole 32K window was flushed, no distance (at most
// 32768) can reach before the window or beyond it, and the check is left out.
template <bool CHECK>
__attribute__((always_inline)) inline int FastLoop(InfFast *f, const InfTables *tables) {
    constexpr uint64_t lmask = (1u << FAST_LIT_BITS) - 1, dmask = (1u << FAST_DIST_BITS) - 1;
    const uint32_t *const lt = tables->lit;
    const uint32_t *const dt = lt + FAST_LIT_SIZE;  // tables->dist, reached from the same register
    const uint8_t *in = f->in;
    const uint8_t *const inLast = f->inEnd - FAST_IN;  // last place a round may start
    uint64_t bb = f->bitBuf;
    unsigned bc = f->bitCount;
    uint8_t *out = f->out;
    uint8_t *const limit = f->limit;
    int result = INF_FAST_MORE;
    // The word's bits go above the bits held; whole bytes are counted as taken.
#define INF_REFILL()          \
    do {                      \
        uint64_t word;        \
        memcpy(&word, in, 8); \
        bb |= word << bc;     \
        in += (63 - bc) >> 3; \
        bc |= 56;             \
    } while (0)
    // An entry's bit count is below 64, which lets the shift take the entry as it is.
#define INF_TAKE(e)      \
    do {                 \
        bb >>= (e) & 63; \
        bc -= (e) & 0xFF; \
    } while (0)
    INF_REFILL();
    uint32_t e = lt[bb & lmask];
    for (;;) {
        if (IsLiteral(e)) {
            INF_TAKE(e);
            out = PutLiterals(out, e);
            e = lt[bb & lmask];
            if (IsLiteral(e)) {
                INF_TAKE(e);
                out = PutLiterals(out, e);
                e = lt[bb & lmask];
                if (IsLiteral(e)) {
                    INF_TAKE(e);
                    out = PutLiterals(out, e);
                    e = lt[bb & lmask];
                    if (in > inLast || out >= limit) break;
                    INF_REFILL();
                    continue;
                }
            }
            // At least 26 bits are left: enough for any length (20) without a refill. But no
            // symbol but a literal may be taken once the output reached the limit: the window
            // is flushed first (a distance may depend on it, and the sink may fail).
            if (out >= limit) break;
        }
        if (e & HUFF_EXCEPTION) {
            if (e & HUFF_SUBTABLE) {
                bb >>= FAST_LIT_BITS;
                bc -= FAST_LIT_BITS;
                e = lt[(e >> 16) + (bb & ((1u << ((e >> 8) & 0xF)) - 1))];
                if (IsLiteral(e)) {
                    INF_TAKE(e);
                    out = PutLiterals(out, e);
                    e = lt[bb & lmask];
                    if (in > inLast || out >= limit) break;
                    INF_REFILL();
                    continue;
                }
            }
            if (e & HUFF_EXCEPTION) {
                if (e & HUFF_END) {
                    INF_TAKE(e);
                    result = 0;
                } else {
                    result = INF_BAD_LITERAL;
                }
                break;
            }
        }
        uint64_t saved = bb;
        INF_TAKE(e);
        const uint32_t len = huff_Value(e, saved);
        e = dt[bb & dmask];  // at least 36 bits are left; a refill adds bits above them
        if (bc < 15 + 13 + FAST_LIT_BITS) INF_REFILL();
        if (e & HUFF_EXCEPTION) {
            if (!(e & HUFF_SUBTABLE)) {
                result = INF_BAD_DISTANCE;
                break;
            }
            bb >>= FAST_DIST_BITS;
            bc -= FAST_DIST_BITS;
            e = dt[(e >> 16) + (bb & ((1u << ((e >> 8) & 0xF)) - 1))];
            if (e & HUFF_EXCEPTION) {
                result = INF_BAD_DISTANCE;
                break;
            }
        }
        saved = bb;
        INF_TAKE(e);
        uint32_t dist = huff_Value(e, saved);
        e = lt[bb & lmask];
        if (CHECK) {
            const uint32_t outPos = (uint32_t)(out - f->window);
            if ((dist > outPos || dist > f->windowSize) && !inf_FixDistance(&dist, outPos, f->windowSize, f->wrapped)) {
                result = INF_DISTANCE_TOO_FAR;
                break;
            }
        }
        inf_CopyMatch(out, dist, len);
        out += len;
        if (in > inLast || out >= limit) break;
        INF_REFILL();
    }
#undef INF_REFILL
#undef INF_TAKE
    f->in = in;
    f->bitBuf = bb;
    f->bitCount = bc;
    f->out = out;
    return result;
}

int FastPlain(InfFast *f, const InfTables *t) {
    return f->wrapped && f->windowSize == INF_MAX_WINDOW ? FastLoop<false>(f, t) : FastLoop<true>(f, t);
}

#if INF_BMI2
// The same loop where shifts by a variable count and bit-field extraction are single
// instructions that leave the flags alone.
__attribute__((target("bmi2"))) int FastBmi2(InfFast *f, const InfTables *t) {
    return f->wrapped && f->windowSize == INF_MAX_WINDOW ? FastLoop<false>(f, t) : FastLoop<true>(f, t);
}
// The processor's choice, made once at start and never changed.
const bool hasBmi2 = __builtin_cpu_supports("bmi2");
#endif

}  // namespace

int inf_FastSymbols(InfFast *f, const InfTables *tables, bool plain) {
#if INF_BMI2
    if (hasBmi2 && !plain) return FastBmi2(f, tables);
#else
    (void)plain;
#endif
    return FastPlain(f, tables);
}
