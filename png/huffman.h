// Canonical Huffman codes of DEFLATE (RFC 1951, 3.2.2): the counts and sorted symbols the
// bit-at-a-time decoder walks, and the lookup tables the fast decoder indexes with the next
// input bits (least significant bit first).
//
// A table has a first level of 2^bits entries; a code longer than bits sends its first bits
// to a second-level table, which the rest of the code indexes. An entry is 32 bits. Bits 0-7
// always count the input bits it takes: its code's bits in this table, plus the extra bits of
// a length or distance (so one shift takes both), or the codes of both literals of a pair.
// A literal (or a symbol of the code-length code), HUFF_LITERAL set:
//   bits 8-15   the literal; bits 16-23 the second literal of a pair
//   bits 24-27  the first literal's code bits
//   bits 28-29  literals in the entry: 2 where the next code in the primary bits is a
//               literal too (literal/length tables only), else 1
// Any other entry:
//   bits 8-11   the code's bits in this table (where the extra bits start), or the width of
//               the second-level table it points to
//   bits 13-15  HUFF_END, HUFF_SUBTABLE, HUFF_EXCEPTION
//   bits 16-30  the length or distance base, or the second-level table's offset
// Entries of codes that do not exist are HUFF_EXCEPTION alone. The flags of other entries
// mean nothing in a literal entry: test HUFF_LITERAL first.
#pragma once
#include <cstdint>

enum {
    HUFF_MAX_BITS = 15,    // longest code
    HUFF_MAX_SYMBOLS = 288,  // literal/length codes a dynamic block may declare
};

enum : uint32_t {
    HUFF_LITERAL = 0x80000000u,
    HUFF_EXCEPTION = 0x8000u,  // not a literal, length or distance: see the two below
    HUFF_SUBTABLE = 0x4000u,
    HUFF_END = 0x2000u,  // end of block
};

enum HuffKind { HUFF_LITLEN, HUFF_DIST, HUFF_LENGTHS };

// Entries a table of the given primary width may need at most: the first level plus, for
// each symbol, a second-level table of the widest size.
constexpr int huff_TableSize(int symbols, int bits) {
    return (1 << bits) + symbols * (1 << (HUFF_MAX_BITS - bits));
}

struct HuffCode {
    uint16_t count[HUFF_MAX_BITS + 1];  // codes per length
    uint16_t symbol[HUFF_MAX_SYMBOLS];  // symbols in canonical order
    uint32_t *table;                    // huff_TableSize(symbols, bits) entries
    unsigned bits;                      // primary width
};

// The entry of a symbol whose code has codeBits bits in its table (0 for a symbol found
// without a table: then every bit the entry counts is an extra bit); literals come single.
uint32_t huff_Entry(HuffKind kind, int symbol, unsigned codeBits);

// Builds the code of the n lengths (each 0..15) and its table of primary width bits (at most
// 11): 0, or 1 when the code is incomplete (unless its longest code is 1 bit), or 2 when it is
// over-subscribed (the table is then unusable). All-zero lengths give an empty code whose
// entries are all missing.
int huff_Build(HuffCode *h, const uint8_t *length, int n, HuffKind kind, unsigned bits);

// Base values and extra bits of the length symbols 257..285 and the distance symbols 0..29.
extern const uint16_t huffLengthBase[29];
extern const uint8_t huffLengthExtra[29];
extern const uint16_t huffDistBase[30];
extern const uint8_t huffDistExtra[30];

// Bits an entry takes from the input: its code's bits in its table plus any extra bits.
inline unsigned huff_Bits(uint32_t entry) { return entry & 0xFF; }
// A literal entry's first literal, its code bits, and the literals it holds.
inline uint8_t huff_Literal(uint32_t entry) { return (uint8_t)(entry >> 8); }
inline unsigned huff_LiteralBits(uint32_t entry) { return (entry >> 24) & 0xF; }
inline unsigned huff_Literals(uint32_t entry) { return (entry >> 28) & 3; }
// The value of a length or distance entry; saved is the bit buffer before its bits were taken.
// Its code and extra bits are at most 28 (and bits 5-7 and 12 of the entry clear), so 32 bits
// and 5-bit counts do.
inline uint32_t huff_Value(uint32_t entry, uint64_t saved) {
    const uint32_t low = (uint32_t)saved;
    return (entry >> 16) + ((low & ((1u << (entry & 31)) - 1)) >> ((entry >> 8) & 31));
}
