// Tiny hand-made streams and the code each must give: one case per rule of the format and per
// failure, built bit by bit so the intent of each stream stays readable.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "png/inflate.h"
#include "support/png_support.h"

namespace {

// Bits least significant first, Huffman codes most significant first, as RFC 1951 packs them.
struct BitWriter {
    Bytes bytes;
    int used = 8;
    void Put(uint32_t value, int n) {
        for (int i = 0; i < n; i++) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            bytes.back() |= (uint8_t)(((value >> i) & 1) << used++);
        }
    }
    void Code(uint32_t code, int len) {
        for (int i = len - 1; i >= 0; i--) Put((code >> i) & 1, 1);
    }
    void Align() { used = 8; }
    void Byte(uint8_t b) {
        Align();
        bytes.push_back(b);
    }
};

// Canonical codes of a set of lengths.
std::vector<uint32_t> Canonical(const std::vector<int> &lengths) {
    int count[16] = {}, next[17] = {};
    for (int l : lengths) count[l]++;
    count[0] = 0;
    for (int len = 1; len <= 15; len++) next[len + 1] = (next[len] + count[len]) << 1;
    next[1] = 0;
    std::vector<uint32_t> codes(lengths.size());
    int code = 0;
    for (int len = 1; len <= 15; len++) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    for (size_t i = 0; i < lengths.size(); i++)
        if (lengths[i]) codes[i] = (uint32_t)next[lengths[i]]++;
    return codes;
}

void FixedSymbol(BitWriter &w, int s) {
    if (s < 144) w.Code(0x30 + s, 8);
    else if (s < 256) w.Code(0x190 + s - 144, 9);
    else if (s < 280) w.Code(s - 256, 7);
    else w.Code(0xC0 + s - 280, 8);
}

// A length of 3..258 in the fixed code: its symbol (the largest base not above it) and extra bits.
void FixedLength(BitWriter &w, int len) {
    static const int base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int s = 28;
    while (base[s] > len) s--;
    FixedSymbol(w, 257 + s);
    w.Put((uint32_t)(len - base[s]), extra[s]);
}

// A distance of 1..32768: 5-bit code and extra bits.
void FixedDistance(BitWriter &w, int dist) {
    static const int base[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const int extra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    int s = 29;
    while (base[s] > dist) s--;
    w.Code((uint32_t)s, 5);
    w.Put((uint32_t)(dist - base[s]), extra[s]);
}

// A dynamic block header whose code-length code gives each of 0..15 a 4-bit code.
struct Dynamic {
    std::vector<int> lit, dist;
    std::vector<uint32_t> litCodes, distCodes;
    Dynamic(BitWriter &w, bool final, std::vector<int> litLengths, std::vector<int> distLengths)
        : lit(std::move(litLengths)), dist(std::move(distLengths)) {
        w.Put(final, 1);
        w.Put(2, 2);
        w.Put((uint32_t)lit.size() - 257, 5);
        w.Put((uint32_t)dist.size() - 1, 5);
        w.Put(15, 4);
        const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        for (int s : order) w.Put(s >= 16 ? 0 : 4, 3);
        for (int l : lit) w.Code((uint32_t)l, 4);
        for (int l : dist) w.Code((uint32_t)l, 4);
        litCodes = Canonical(lit);
        distCodes = Canonical(dist);
    }
    void Lit(BitWriter &w, int s) { w.Code(litCodes[s], lit[s]); }
    void Dist(BitWriter &w, int s) { w.Code(distCodes[s], dist[s]); }
};

Bytes Zlib(const Bytes &deflate, uint32_t adler = 0) {
    Bytes out;
    out.reserve(deflate.size() + 6);
    out.push_back(0x78);
    out.push_back(0x01);
    for (uint8_t b : deflate) out.push_back(b);
    for (int i = 3; i >= 0; i--) out.push_back((uint8_t)(adler >> (8 * i)));
    return out;
}

// The header of a final dynamic block: its literal/length, distance and code-length code counts.
void DynamicHeader(BitWriter &w, int nlen, int ndist, int ncode) {
    w.Put(1, 1);
    w.Put(2, 2);
    w.Put((uint32_t)(nlen - 257), 5);
    w.Put((uint32_t)(ndist - 1), 5);
    w.Put((uint32_t)(ncode - 4), 4);
}

std::vector<int> Lengths(int n, std::initializer_list<std::pair<int, int>> set) {
    std::vector<int> out(n, 0);
    for (auto [s, l] : set) out[s] = l;
    return out;
}

// Literal/length code of 288 symbols (256 of 9 bits, 32 of 6 bits) and 32 distances of 5 bits.
Dynamic Full(BitWriter &w) {
    std::vector<int> lit(288, 9);
    for (int s = 256; s < 288; s++) lit[s] = 6;
    return Dynamic(w, true, lit, std::vector<int>(32, 5));
}

struct Case {
    const char *name;
    std::function<Bytes()> stream;  // the whole zlib stream
    int result;
    std::string out;  // expected output when the result is 0
};

Bytes Raw(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }

Bytes Deflate(const std::function<void(BitWriter &)> &write) {
    BitWriter w;
    write(w);
    return Zlib(w.bytes);
}

const Case cases[] = {
    // header
    {"headerNotMultipleOf31", [] { return Raw({0x78, 0x00, 0x03, 0x00}); }, INF_BAD_HEADER, ""},
    {"headerWindowAbove32K", [] { return Raw({0x88, 0x1C, 0x03, 0x00}); }, INF_BAD_HEADER, ""},
    {"headerMethodNot8", [] { return Raw({0x77, 0x09, 0x03, 0x00}); }, INF_BAD_HEADER, ""},
    {"headerPresetDictionary", [] { return Raw({0x78, 0x20, 0, 0, 0, 0, 0x03, 0x00}); }, INF_BAD_HEADER, ""},
    {"header256ByteWindow", [] { return Raw({0x08, 0x1D, 0x03, 0x00, 0, 0, 0, 1}); }, 0, ""},
    // block types
    {"blockType3", [] { return Zlib({0x07}); }, INF_BAD_BLOCK_TYPE, ""},
    {"fixedEmpty", [] { return Zlib({0x03, 0x00}); }, 0, ""},
    {"storedEmptyFinal", [] { return Zlib({0x01, 0x00, 0x00, 0xFF, 0xFF}); }, 0, ""},
    {"storedZeroThenBytes", [] { return Zlib({0x00, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x02, 0x00, 0xFD, 0xFF, 'h', 'i'}); },
     0, "hi"},
    {"storedLengthCheck", [] { return Zlib({0x01, 0x02, 0x00, 0xFD, 0xFE, 'h', 'i'}); }, INF_STORED_LENGTH, ""},
    {"storedAfterFixedAligns",
     [] {
         return Deflate([](BitWriter &w) {
             w.Put(0, 1);
             w.Put(1, 2);
             FixedSymbol(w, 'a');
             FixedSymbol(w, 256);
             w.Put(1, 1);
             w.Put(0, 2);
             w.Byte(1);
             w.Byte(0);
             w.Byte(0xFE);
             w.Byte(0xFF);
             w.Byte('b');
         });
     },
     0, "ab"},
    // fixed code: matches and distances
    {"overlappingCopyRepeatsPattern",
     [] {
         return Deflate([](BitWriter &w) {
             w.Put(1, 1);
             w.Put(1, 2);
             for (char c : std::string("abcdefghijklmnopqr")) FixedSymbol(w, c);
             FixedSymbol(w, 273);  // length 35 + 3 extra bits
             w.Put(5, 3);          // 40
             w.Code(8, 5);         // distance 17 + 3 extra bits
             w.Put(1, 3);          // 18
             FixedSymbol(w, 256);
         });
     },
     0,
     "abcdefghijklmnopqr"
     "abcdefghijklmnopqrabcdefghijklmnopqrabcd"},
    {"distanceOneRun",
     [] {
         return Deflate([](BitWriter &w) {
             w.Put(1, 1);
             w.Put(1, 2);
             FixedSymbol(w, 'z');
             FixedSymbol(w, 285);  // 258
             w.Code(0, 5);
             FixedSymbol(w, 256);
         });
     },
     0, std::string(259, 'z')},
    {"distanceBeforeFirstByte",
     [] {
         return Deflate([](BitWriter &w) {
             w.Put(1, 1);
             w.Put(1, 2);
             FixedSymbol(w, 'a');
             FixedSymbol(w, 257);
             w.Code(1, 5);  // distance 2, one byte produced
             FixedSymbol(w, 256);
         });
     },
     INF_DISTANCE_TOO_FAR, ""},
    {"fixedDistanceSymbol30",
     [] {
         return Deflate([](BitWriter &w) {
             w.Put(1, 1);
             w.Put(1, 2);
             FixedSymbol(w, 'a');
             FixedSymbol(w, 257);
             w.Code(30, 5);
             FixedSymbol(w, 256);
         });
     },
     INF_BAD_DISTANCE, ""},
    {"fixedLengthSymbol286",
     [] {
         return Deflate([](BitWriter &w) {
             w.Put(1, 1);
             w.Put(1, 2);
             FixedSymbol(w, 'a');
             FixedSymbol(w, 286);
         });
     },
     INF_BAD_LITERAL, ""},
    {"nonFinalThenFinalBlocks",
     [] {
         return Deflate([](BitWriter &w) {
             w.Put(0, 1);
             w.Put(1, 2);
             FixedSymbol(w, 'x');
             FixedSymbol(w, 256);
             w.Put(1, 1);
             w.Put(1, 2);
             FixedSymbol(w, 'y');
             FixedSymbol(w, 256);
         });
     },
     0, "xy"},
    // dynamic code
    {"dynamic288And32Codes",
     [] {
         return Deflate([](BitWriter &w) {
             Dynamic d = Full(w);
             d.Lit(w, 'x');
             d.Lit(w, 257);
             d.Dist(w, 0);
             d.Lit(w, 256);
         });
     },
     0, "xxxx"},
    {"dynamicLengthSymbol287",
     [] {
         return Deflate([](BitWriter &w) {
             Dynamic d = Full(w);
             d.Lit(w, 'x');
             d.Lit(w, 287);
             d.Dist(w, 0);
             d.Lit(w, 256);
         });
     },
     INF_BAD_LITERAL, ""},
    {"dynamicDistanceSymbol31",
     [] {
         return Deflate([](BitWriter &w) {
             Dynamic d = Full(w);
             d.Lit(w, 'x');
             d.Lit(w, 257);
             d.Dist(w, 31);
             d.Lit(w, 256);
         });
     },
     INF_BAD_DISTANCE, ""},
    {"singleDistanceCodeOfOneBit",
     [] {
         return Deflate([](BitWriter &w) {
             Dynamic d(w, true, Lengths(258, {{'a', 2}, {'b', 2}, {256, 2}, {257, 2}}), {1});
             d.Lit(w, 'a');
             d.Lit(w, 257);
             d.Dist(w, 0);
             d.Lit(w, 'b');
             d.Lit(w, 256);
         });
     },
     0, "aaaab"},
    {"singleLiteralCodeOfOneBit",  // incomplete, but its longest code is 1 bit
     [] {
         return Deflate([](BitWriter &w) {
             Dynamic d(w, true, Lengths(257, {{256, 1}}), {0});
             d.Lit(w, 256);
         });
     },
     0, ""},
    {"missingCodeOfOneBitCode",
     [] {
         return Deflate([](BitWriter &w) {
             Dynamic d(w, true, Lengths(257, {{256, 1}}), {0});
             w.Put(1, 1);  // the code that is not there
         });
     },
     INF_BAD_LITERAL, ""},
    {"incompleteLiteralCode",
     [] {
         return Deflate([](BitWriter &w) {
             Dynamic d(w, true, Lengths(257, {{'a', 2}, {256, 2}}), {0});
             d.Lit(w, 256);
         });
     },
     INF_LITERALS_INCOMPLETE, ""},
    {"overSubscribedLiteralCode",
     [] {
         return Deflate([](BitWriter &w) {
             Dynamic d(w, true, Lengths(257, {{'a', 1}, {'b', 1}, {256, 1}}), {0});
         });
     },
     INF_LITERALS_OVERSUBSCRIBED, ""},
    {"overSubscribedDistanceCode",
     [] {
         return Deflate([](BitWriter &w) {
             Dynamic d(w, true, Lengths(257, {{'a', 1}, {256, 1}}), {1, 1, 1});
             d.Lit(w, 'a');
             d.Lit(w, 256);
         });
     },
     INF_DISTANCES_OVERSUBSCRIBED, ""},
    {"incompleteDistanceCodeUsedWhereItExists",
     [] {
         return Deflate([](BitWriter &w) {
             Dynamic d(w, true, Lengths(258, {{'a', 2}, {'b', 2}, {256, 2}, {257, 2}}), {2, 2});
             d.Lit(w, 'a');
             d.Lit(w, 257);
             d.Dist(w, 0);
             d.Lit(w, 256);
         });
     },
     0, "aaaa"},
    {"incompleteDistanceCodeMissingCode",
     [] {
         return Deflate([](BitWriter &w) {
             Dynamic d(w, true, Lengths(258, {{'a', 2}, {'b', 2}, {256, 2}, {257, 2}}), {2, 2});
             d.Lit(w, 'a');
             d.Lit(w, 257);
             w.Code(3, 2);  // no distance has this code
         });
     },
     INF_BAD_DISTANCE, ""},
    {"noDistanceCodesButAMatch",
     [] {
         return Deflate([](BitWriter &w) {
             Dynamic d(w, true, Lengths(258, {{'a', 2}, {'b', 2}, {256, 2}, {257, 2}}), {0});
             d.Lit(w, 'a');
             d.Lit(w, 257);
             w.Put(0, 15);
         });
     },
     INF_BAD_DISTANCE, ""},
    {"noDistanceCodesLiteralsOnly",
     [] {
         return Deflate([](BitWriter &w) {
             Dynamic d(w, true, Lengths(257, {{'a', 1}, {256, 1}}), {0});
             d.Lit(w, 'a');
             d.Lit(w, 'a');
             d.Lit(w, 256);
         });
     },
     0, "aa"},
    {"repeatPastDeclaredLengths",
     [] {
         return Deflate([](BitWriter &w) {
             DynamicHeader(w, 257, 1, 4);  // code-length codes for 16, 17, 18, 0
             w.Put(0, 3);   // 16
             w.Put(0, 3);   // 17
             w.Put(1, 3);   // 18: code 1
             w.Put(1, 3);   // 0: code 0
             w.Code(1, 1);  // 18: 11 + 127 zeros
             w.Put(127, 7);
             w.Code(1, 1);
             w.Put(127, 7);  // 276 > 258
         });
     },
     INF_REPEAT_TOO_LONG, ""},
    {"allLiteralLengthsZero",
     [] {
         return Deflate([](BitWriter &w) {
             DynamicHeader(w, 257, 1, 4);
             w.Put(0, 3);
             w.Put(0, 3);
             w.Put(1, 3);
             w.Put(1, 3);
             w.Code(1, 1);
             w.Put(127, 7);  // 138
             w.Code(1, 1);
             w.Put(109, 7);  // 120: all 258 lengths are zero
         });
     },
     INF_LITERALS_INCOMPLETE, ""},
    {"allCodeLengthCodesZero",
     [] {
         return Deflate([](BitWriter &w) {
             DynamicHeader(w, 257, 1, 4);
             w.Put(0, 12);
         });
     },
     INF_LENGTHS_INCOMPLETE, ""},
    {"overSubscribedCodeLengthCode",
     [] {
         return Deflate([](BitWriter &w) {
             DynamicHeader(w, 257, 1, 4);
             w.Put(1, 3);
             w.Put(1, 3);
             w.Put(1, 3);
             w.Put(0, 3);
         });
     },
     INF_LENGTHS_OVERSUBSCRIBED, ""},
    {"incompleteCodeLengthCode",
     [] {
         return Deflate([](BitWriter &w) {
             DynamicHeader(w, 257, 1, 4);
             w.Put(2, 3);
             w.Put(0, 3);
             w.Put(0, 3);
             w.Put(2, 3);  // two codes of 2 bits
         });
     },
     INF_LENGTHS_INCOMPLETE, ""},
    {"repeatAtStartRepeatsZero",
     [] {
         return Deflate([](BitWriter &w) {
             // 16 first repeats length 0; then 'a' and 256 get length 1 through the code for 1.
             DynamicHeader(w, 257, 1, 18);  // code-length codes up to symbol 1
             const int order[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
             for (int s : order) w.Put(s == 16 || s == 18 || s == 0 || s == 1 ? 2 : 0, 3);
             // codes: 0 -> 00, 1 -> 01, 16 -> 10, 18 -> 11
             w.Code(2, 2);
             w.Put(0, 2);  // 16 at the start: three zeros ('\0'..'\2')
             w.Code(3, 2);
             w.Put('a' - 3 - 11, 7);  // zeros up to 'a'
             w.Code(1, 2);            // 'a': 1
             w.Code(3, 2);
             w.Put(127, 7);  // 138 zeros
             w.Code(3, 2);
             w.Put(256 - 'a' - 1 - 138 - 11, 7);
             w.Code(1, 2);  // 256: 1
             w.Code(0, 2);  // the one distance: 0
             w.Code(0, 1);  // 'a'
             w.Code(1, 1);  // end
         });
     },
     0, "a"},
    {"singleCodeLengthCodeMissingCode",  // one code of 1 bit (for 18): its other bit is no code
     [] {
         return Deflate([](BitWriter &w) {
             DynamicHeader(w, 257, 1, 4);  // code-length codes for 16, 17, 18, 0
             w.Put(0, 3);
             w.Put(0, 3);
             w.Put(1, 3);
             w.Put(0, 3);
             w.Code(1, 1);
         });
     },
     INF_BAD_LENGTH_CODE, ""},
    // the source running dry: fill bytes of 0 end in a stored block whose check fails, or run
    // on and on inside one until the source is spent
    {"truncatedStream", [] { return Raw({0x78, 0x01, 0x00}); }, INF_STORED_LENGTH, ""},
    {"endsInsideAStoredBlock", [] { return Raw({0x78, 0x01, 0x01, 0xFF, 0xFF, 0x00, 0x00, 'a'}); }, INF_INPUT_ENDED,
     ""},
};

TEST(InflateStreams, EachStreamGivesItsCode) {
    for (bool plain : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (plain ? " plain" : ""));
            InflateRun run = pt_Inflate(c.stream(), plain);
            EXPECT_EQ(run.result, c.result) << inf_Failure(run.result);
            if (c.result == 0) {
                EXPECT_EQ(std::string(run.out.begin(), run.out.end()), c.out);
            }
        }
}

TEST(InflateStreams, EveryCodeHasItsOwnMessage) {
    std::set<std::string> seen;
    for (int code = INF_BAD_HEADER; code >= INF_LAST_FAILURE; code--) {
        const char *message = inf_Failure(code);
        ASSERT_NE(message, nullptr) << code;
        EXPECT_TRUE(seen.insert(message).second) << message;
        EXPECT_NE(*message, 0) << code;
    }
    EXPECT_STREQ(inf_Failure(INF_OK), "");
    EXPECT_EQ(inf_Failure(INF_BAD_HEADER + 1), nullptr);
    EXPECT_EQ(inf_Failure(INF_LAST_FAILURE - 1), nullptr);
}

TEST(InflateStreams, FixedTablesSurviveADynamicBlockInBetween) {
    // The fixed tables are built once; a dynamic block in between must not disturb them.
    for (const Case &c : cases) {
        if (std::string(c.name) != "overlappingCopyRepeatsPattern" && std::string(c.name) != "dynamic288And32Codes")
            continue;
        InflateRun run = pt_Inflate(c.stream());
        EXPECT_EQ(std::string(run.out.begin(), run.out.end()), c.out) << c.name;
    }
}


// ---- matches: every overlap, both decoding paths ----

// One fixed block: `before` literals, a match, `after` literals; the output as the format
// defines a match (each byte copied from dist back, one at a time; '?' where that lies before
// the stream's start, which the decoder must refuse). A long tail of literals
// leaves the match to the fast loop, none to the careful path near the stream's end.
struct MatchStream {
    Bytes stream;
    std::string out;
};

MatchStream Match(int before, int len, int dist, int after) {
    MatchStream m;
    BitWriter w;
    w.Put(1, 1);
    w.Put(1, 2);
    for (int i = 0; i < before; i++) {
        char c = (char)('a' + (i * 7 + i / 26) % 26);
        FixedSymbol(w, (uint8_t)c);
        m.out.push_back(c);
    }
    FixedLength(w, len);
    FixedDistance(w, dist);
    for (int i = 0; i < len; i++) m.out.push_back(m.out.size() >= (size_t)dist ? m.out[m.out.size() - dist] : '?');
    for (int i = 0; i < after; i++) {
        FixedSymbol(w, 'A' + i % 26);
        m.out.push_back((char)('A' + i % 26));
    }
    FixedSymbol(w, 256);
    m.stream = Zlib(w.bytes);
    return m;
}

TEST(InflateStreams, OverlappingMatchesRepeatTheirPattern) {
    const int lengths[] = {3, 4, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 47, 48, 49, 63, 100, 257, 258};
    for (int tail : {0, 40})
        for (int dist = 1; dist <= 40; dist++)
            for (int len : lengths) {
                MatchStream m = Match(dist, len, dist, tail);
                InflateRun run = pt_Inflate(m.stream);
                ASSERT_EQ(run.result, 0) << "dist " << dist << " len " << len << " tail " << tail;
                ASSERT_EQ(std::string(run.out.begin(), run.out.end()), m.out)
                    << "dist " << dist << " len " << len << " tail " << tail;
            }
}

TEST(InflateStreams, MatchesReachBackToTheStreamStartAndNoFurther) {
    struct Reach {
        int before, dist, result;
    };
    const Reach reaches[] = {
        {1, 1, 0}, {20, 20, 0}, {20, 21, INF_DISTANCE_TOO_FAR}, {300, 300, 0}, {300, 301, INF_DISTANCE_TOO_FAR}};
    for (int tail : {0, 40})
        for (const Reach &r : reaches) {
            MatchStream m = Match(r.before, 10, r.dist, tail);
            InflateRun run = pt_Inflate(m.stream);
            EXPECT_EQ(run.result, r.result) << r.before << " back " << r.dist << " tail " << tail;
            if (r.result == 0) {
                EXPECT_EQ(std::string(run.out.begin(), run.out.end()), m.out) << r.before << " back " << r.dist;
            }
        }
}

// A 256-byte window: a match may reach back exactly 256 bytes; once a whole window was flushed,
// a longer distance reads where a circular window of 256 bytes would, that is
// ((dist - 1) mod 256) + 1 back; before that it fails. Each case puts the match right after
// `before` literals, around the first flush at 256, with literals after it so that the fast
// loop decodes it.
TEST(InflateStreams, SmallWindowDistancesAroundTheFirstFlush) {
    for (int before = 250; before <= 262; before++)
        for (int dist : {256, 257, 300, 511, 512}) {
            SCOPED_TRACE("before " + std::to_string(before) + " dist " + std::to_string(dist));
            MatchStream m = Match(before, 5, dist, 40);
            m.stream[0] = 0x08;  // CINFO 0: a 256-byte window
            m.stream[1] = 0x1D;
            bool wraps = dist > 256;
            InflateRun run = pt_Inflate(m.stream);
            if (wraps && before < 256) {
                EXPECT_EQ(run.result, INF_DISTANCE_TOO_FAR);
                continue;
            }
            if (dist > before && !wraps) {
                EXPECT_EQ(run.result, INF_DISTANCE_TOO_FAR);
                continue;
            }
            ASSERT_EQ(run.result, 0);
            int back = ((dist - 1) & 255) + 1;
            std::string expect = m.out.substr(0, (size_t)before);
            for (int i = 0; i < 5; i++) expect.push_back(expect[expect.size() - back]);
            expect += m.out.substr((size_t)before + 5);
            EXPECT_EQ(std::string(run.out.begin(), run.out.end()), expect);
            for (size_t i = 0; i + 1 < run.flushes.size(); i++) EXPECT_EQ(run.flushes[i], 256u);
        }
}

// A 256-byte window and matches of 258 bytes that cross its flush points anywhere: the pieces
// stay 256 bytes, the bytes those of the stream.
TEST(InflateStreams, MatchesCrossingFlushPointsKeepWholePieces) {
    for (int before = 1; before <= 300; before += 13)
        for (int tail : {0, 3, 40}) {
            BitWriter w;
            std::string out;
            w.Put(1, 1);
            w.Put(1, 2);
            for (int i = 0; i < before; i++) {
                FixedSymbol(w, 'a' + i % 23);
                out.push_back((char)('a' + i % 23));
            }
            for (int k = 0; k < 4; k++) {
                int dist = 1 + (before * 5 + k * 11) % (int)std::min<size_t>(out.size(), 256);
                FixedLength(w, 258);
                FixedDistance(w, dist);
                for (int i = 0; i < 258; i++) out.push_back(out[out.size() - dist]);
            }
            for (int i = 0; i < tail; i++) {
                FixedSymbol(w, 'Z');
                out.push_back('Z');
            }
            FixedSymbol(w, 256);
            Bytes stream = Zlib(w.bytes);
            stream[0] = 0x08;
            stream[1] = 0x1D;
            InflateRun run = pt_Inflate(stream);
            ASSERT_EQ(run.result, 0) << before << " " << tail;
            EXPECT_EQ(std::string(run.out.begin(), run.out.end()), out) << before << " " << tail;
            ASSERT_EQ(run.flushes.size(), (out.size() + 255) / 256);
            for (size_t i = 0; i + 1 < run.flushes.size(); i++) EXPECT_EQ(run.flushes[i], 256u);
        }
}

// A 256-byte window and runs of 258-byte matches: every symbol outgrows the window, so the
// output may run ahead of the flushes by more than a window; it is flushed in whole pieces
// all the same, and nothing is written outside the window's buffer.
TEST(InflateStreams, LongRunsOfLongMatchesInATinyWindow) {
    for (int runs : {1, 100, 1000})
        for (int dist : {1, 3, 200}) {
            BitWriter w;
            std::string out;
            w.Put(1, 1);
            w.Put(1, 2);
            for (int i = 0; i < dist; i++) {
                FixedSymbol(w, 'a' + i % 26);
                out.push_back((char)('a' + i % 26));
            }
            for (int r = 0; r < runs; r++) {
                FixedLength(w, 258);
                FixedDistance(w, dist);
                for (int i = 0; i < 258; i++) out.push_back(out[out.size() - dist]);
            }
            FixedSymbol(w, 256);
            Bytes stream = Zlib(w.bytes);
            stream[0] = 0x08;
            stream[1] = 0x1D;
            InflateRun run = pt_Inflate(stream);
            ASSERT_EQ(run.result, 0) << runs << " " << dist;
            EXPECT_EQ(std::string(run.out.begin(), run.out.end()), out) << runs << " " << dist;
            for (size_t i = 0; i + 1 < run.flushes.size(); i++) ASSERT_EQ(run.flushes[i], 256u) << runs << " " << dist;
        }
}

}  // namespace
