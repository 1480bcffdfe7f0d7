// Canonical Huffman codes and their lookup tables; the entry layout is in huffman.h.
#include "png/huffman.h"

#include <cstring>

const uint16_t huffLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t huffLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t huffDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t huffDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

namespace {

enum { MAX_PRIMARY_BITS = 11 };  // widest first level any caller asks for

// Each byte with its bits in reverse order.
struct ReversedBytes {
    uint8_t value[256];
    constexpr ReversedBytes() : value() {
        for (int i = 0; i < 256; i++) {
            int r = 0;
            for (int b = 0; b < 8; b++) r |= ((i >> b) & 1) << (7 - b);
            value[i] = (uint8_t)r;
        }
    }
};
constexpr ReversedBytes reversed;

// A code of len bits is read most significant bit first, while tables are indexed by the
// bits as they arrive (least significant first): the index is the code reversed.
inline uint32_t Reverse(uint32_t code, unsigned len) {
    uint32_t r = (uint32_t)reversed.value[code & 0xFF] << 8 | reversed.value[(code >> 8) & 0xFF];
    return r >> (16 - len);
}

inline uint32_t EntryOf(HuffKind kind, int symbol, unsigned codeBits) {
    const uint32_t code = codeBits << 8 | codeBits;
    const uint32_t literal = HUFF_LITERAL | 1u << 28 | codeBits << 24 | (uint32_t)symbol << 8 | codeBits;
    switch (kind) {
    case HUFF_LENGTHS:
        return literal;
    case HUFF_DIST:
        if (symbol >= 30) return HUFF_EXCEPTION | code;  // no base value exists for 30 and 31
        return (uint32_t)huffDistBase[symbol] << 16 | (code + huffDistExtra[symbol]);
    default:
        if (symbol < 256) return literal;
        if (symbol == 256) return HUFF_EXCEPTION | HUFF_END | code;
        if (symbol > 285) return HUFF_EXCEPTION | code;
        return (uint32_t)huffLengthBase[symbol - 257] << 16 | (code + huffLengthExtra[symbol - 257]);
    }
}

}  // namespace

uint32_t huff_Entry(HuffKind kind, int symbol, unsigned codeBits) { return EntryOf(kind, symbol, codeBits); }

int huff_Build(HuffCode *h, const uint8_t *length, int n, HuffKind kind, unsigned bits) {
    // Counted and sorted in four quarters of the symbols at once: one running count would make
    // every step wait for the one before (runs of equal lengths are the rule).
    enum { QUARTERS = 4 };
    const int quarterSize = (n + QUARTERS - 1) / QUARTERS;
    uint16_t quarterCount[QUARTERS][HUFF_MAX_BITS + 1] = {};
    for (int i = 0; i < quarterSize; i++)
        for (int p = 0; p < QUARTERS; p++)
            if (p * quarterSize + i < n) quarterCount[p][length[p * quarterSize + i]]++;
    for (int len = 0; len <= HUFF_MAX_BITS; len++)
        h->count[len] =
            (uint16_t)(quarterCount[0][len] + quarterCount[1][len] + quarterCount[2][len] + quarterCount[3][len]);
    h->bits = bits;
    const uint32_t size = 1u << bits;
    uint32_t *table = h->table;
    if (h->count[0] == n) {
        for (uint32_t i = 0; i < size; i++) table[i] = HUFF_EXCEPTION;
        return 0;
    }
    int left = 1, maxLen = 0;
    for (int len = 1; len <= HUFF_MAX_BITS; len++) {
        left = (left << 1) - h->count[len];
        if (left < 0) return 2;
        if (h->count[len]) maxLen = len;
    }
    const bool incomplete = left > 0;

    uint16_t offset[HUFF_MAX_BITS + 2];
    uint32_t first[HUFF_MAX_BITS + 2];  // first code of each length
    offset[1] = 0;
    first[1] = 0;
    for (int len = 1; len <= HUFF_MAX_BITS; len++) {
        offset[len + 1] = offset[len] + h->count[len];
        first[len + 1] = (first[len] + h->count[len]) << 1;
    }
    uint16_t start[HUFF_MAX_BITS + 2];  // where each length's symbols begin in canonical order
    memcpy(start, offset, sizeof start);
    // Within a length the symbols go in order, each quarter after the ones before it.
    uint16_t at[QUARTERS][HUFF_MAX_BITS + 1];
    for (int len = 0; len <= HUFF_MAX_BITS; len++) {
        at[0][len] = len ? offset[len] : 0;
        for (int p = 1; p < QUARTERS; p++) at[p][len] = (uint16_t)(at[p - 1][len] + quarterCount[p - 1][len]);
    }
    uint16_t unused[HUFF_MAX_SYMBOLS];  // where the symbols without a code go
    for (int i = 0; i < quarterSize; i++)
        for (int p = 0; p < QUARTERS; p++) {
            int symbol = p * quarterSize + i;
            if (symbol >= n) continue;
            uint16_t *to = length[symbol] ? h->symbol : unused;
            to[at[p][length[symbol]]++] = (uint16_t)symbol;
        }

    // The first level, widened one bit at a time. Doubling the table repeats each entry of
    // the shorter codes at its period (and each missing one, starting from a single missing
    // entry); then every code of the new length takes its one index, and so does every pair
    // of literal codes of that length together (literal/length tables only). No two of these
    // share an index: the code is prefix-free.
    uint32_t index[HUFF_MAX_SYMBOLS];  // each short code's table index, in canonical order
    uint16_t literals[HUFF_MAX_BITS + 1] = {};  // literals per length: they come first
    table[0] = HUFF_EXCEPTION;
    for (unsigned len = 1; len <= bits; len++) {
        const uint32_t half = 1u << (len - 1);
        memcpy(table + half, table, half * sizeof *table);
        for (uint32_t k = 0; k < h->count[len]; k++) {
            const int at = start[len] + (int)k, symbol = h->symbol[at];
            index[at] = Reverse(first[len] + k, len);
            table[index[at]] = EntryOf(kind, symbol, len);
            if (symbol < 256) literals[len]++;
        }
        if (kind != HUFF_LITLEN) continue;
        for (unsigned len1 = 1; len1 < len; len1++) {
            const unsigned len2 = len - len1;
            for (int a = start[len1]; a < start[len1] + literals[len1]; a++)
                for (int b = start[len2]; b < start[len2] + literals[len2]; b++)
                    table[index[a] | index[b] << len1] = HUFF_LITERAL | 2u << 28 | len1 << 24 |
                                                         (uint32_t)h->symbol[b] << 16 |
                                                         (uint32_t)h->symbol[a] << 8 | len;
        }
    }

    // Codes longer than the primary width share second-level tables by their first bits. In
    // canonical order the codes of one prefix follow each other, the last being the longest,
    // so a table's width is known from that last code. An incomplete code leaves entries no
    // code reaches: they must read as missing.
    uint8_t groupLen[1 << MAX_PRIMARY_BITS];
    for (int len = (int)bits + 1; len <= maxLen; len++)
        for (uint32_t k = 0; k < h->count[len]; k++) groupLen[(first[len] + k) >> (len - bits)] = (uint8_t)len;
    uint32_t used = size, prefix = ~0u;
    uint32_t *sub = nullptr;
    unsigned subBits = 0;
    for (int len = (int)bits + 1; len <= maxLen; len++) {
        for (uint32_t k = 0; k < h->count[len]; k++) {
            const uint32_t code = first[len] + k;
            if (code >> (len - bits) != prefix) {
                prefix = code >> (len - bits);
                subBits = groupLen[prefix] - bits;
                sub = table + used;
                if (incomplete)
                    for (uint32_t i = 0; i < (1u << subBits); i++) sub[i] = HUFF_EXCEPTION;
                table[Reverse(prefix, bits)] = HUFF_EXCEPTION | HUFF_SUBTABLE | used << 16 | subBits << 8 | bits;
                used += 1u << subBits;
            }
            const unsigned rest = len - bits;
            const uint32_t e = EntryOf(kind, h->symbol[start[len] + k], rest);
            for (uint32_t i = Reverse(code & ((1u << rest) - 1), rest); i < (1u << subBits); i += 1u << rest)
                sub[i] = e;
        }
    }
    return (incomplete && maxLen != 1) ? 1 : 0;
}
