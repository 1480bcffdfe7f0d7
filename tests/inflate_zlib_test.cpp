// The decompressor against zlib: every level, strategy and window size must come back byte
// for byte, in window-sized flushes, with the trailer found exactly where the stream ends.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <random>

#include "png/inflate.h"
#include "png/inflate_fast.h"
#include "support/fixtures.h"
#include "support/png_support.h"

namespace {

// Filtered rows of a picture with smooth areas, edges and noise: what PNG image data looks like.
Bytes ImageLike(size_t width, size_t height) {
    PngPicture p;
    p.width = (uint32_t)width;
    p.height = (uint32_t)height;
    p.sample = [](uint32_t x, uint32_t y, int) {
        uint32_t h = (x * 2654435761u) ^ (y * 40503u);
        return (int)(((x / 16 + y / 16) * 9 + ((h >> 13) % 5 == 0 ? h % 7 : 0)) & 255);
    };
    p.filter = [](int, uint32_t row) { return (int)(row % 5); };
    return pt_ImageData(p);
}

Bytes Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto &b : out) b = (uint8_t)rng();
    return out;
}

Bytes Text(size_t n) {
    const std::string words = "the quick brown fox jumps over the lazy dog; pack my box with five dozen jugs. ";
    Bytes out;
    for (size_t i = 0; out.size() < n; i++) out.push_back((uint8_t)words[(i * 7 + i / 13) % words.size()]);
    return out;
}

struct Data {
    const char *name;
    Bytes bytes;
};

const std::vector<Data> &Inputs() {
    static const std::vector<Data> inputs = {
        {"image", ImageLike(300, 220)},
        {"random", Random(70000, 1)},
        {"text", Text(100000)},
        {"zeros", Bytes(200000, 0)},
        {"oneByte", Bytes(1, 42)},
        {"empty", Bytes()},
        {"twoWindows", Text(65536)},  // an exact multiple of the window: last flush passes nothing
    };
    return inputs;
}

void Check(const Data &d, int level, int strategy, int windowBits, bool plain) {
    SCOPED_TRACE(std::string(d.name) + " level " + std::to_string(level) + " strategy " +
                 std::to_string(strategy) + " window " + std::to_string(windowBits));
    Bytes stream = pt_Compress(d.bytes, level, strategy, windowBits);
    ASSERT_FALSE(stream.empty());
    InflateRun run = pt_Inflate(stream, plain);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.end, 0);  // the Adler-32 matches
    ASSERT_EQ(run.out, d.bytes);
    EXPECT_EQ(run.windowSize, 1u << (windowBits < 9 ? 9 : windowBits));  // zlib writes 8 as 9
    for (size_t i = 0; i + 1 < run.flushes.size(); i++) ASSERT_EQ(run.flushes[i], run.windowSize) << i;
    if (!run.flushes.empty()) {
        EXPECT_GT(run.flushes.back(), 0u);
    }
    EXPECT_EQ(run.adler, (uint32_t)adler32(1, d.bytes.data(), (uInt)d.bytes.size()));
    EXPECT_EQ(run.trailer, run.adler);
    EXPECT_EQ(run.left, 0u);  // neither short of nor past the trailer
}

TEST(InflateZlib, LevelsAndStrategiesRoundTrip) {
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (bool plain : {false, true})
        for (const Data &d : Inputs())
            for (int level : {0, 1, 6, 9})
                for (int strategy : strategies) Check(d, level, strategy, 15, plain);
}

TEST(InflateZlib, EveryWindowSizeRoundTrips) {
    for (bool plain : {false, true})
        for (const Data &d : Inputs())
            for (int bits = 8; bits <= 15; bits++)
                for (int level : {1, 9}) Check(d, level, Z_DEFAULT_STRATEGY, bits, plain);
}

// The stream handed out in pieces of one size, as the PNG reader hands out chunk data: the
// first piece in the input, each next one through more().
struct PieceRun {
    int result;
    Bytes out;
    std::vector<uint32_t> flushes;
    size_t taken;  // stream bytes taken once the trailer was read
};

struct PieceSource {
    const Bytes *stream;
    size_t at, size;
};

uint8_t NextPiece(InfInput *input) {
    PieceSource *p = (PieceSource *)input->context;
    if (p->at >= p->stream->size()) {
        input->fill++;
        return 0;
    }
    size_t n = std::min(p->size, p->stream->size() - p->at);
    input->next = p->stream->data() + p->at + 1;
    input->avail = (uint32_t)(n - 1);
    p->at += n;
    return (*p->stream)[p->at - n];
}

int CollectPiece(void *context, const uint8_t *data, uint32_t n) {
    PieceRun *run = (PieceRun *)context;
    run->out.insert(run->out.end(), data, data + n);
    run->flushes.push_back(n);
    return 0;
}

PieceRun InflateInPieces(const Bytes &stream, size_t piece) {
    PieceRun run{};
    PieceSource source{&stream, std::min(piece, stream.size()), piece};
    std::unique_ptr<InfState> s(new InfState);
    s->input = InfInput{stream.data(), (uint32_t)source.at, 0, NextPiece, &source};
    s->sink = CollectPiece;
    s->sinkContext = &run;
    s->checkAdler = true;
    s->plainFastLoop = false;
    run.result = zlib_Begin(s.get());
    if (run.result == 0) run.result = inf_Inflate(s.get());
    int end = zlib_End(s.get());  // the Adler-32 check
    if (run.result == 0) run.result = end;
    run.taken = source.at - s->input.avail;
    return run;
}

TEST(InflateZlib, PiecesOfAnySizeGiveTheSameRun) {
    // Piece sizes around the fast loop's need of 16 bytes and the PNG reader's 8192.
    const size_t pieces[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 100, 8192, 1 << 20};
    for (const Data &d : Inputs())
        for (int level : {1, 9}) {
            Bytes stream = pt_Compress(d.bytes, level);
            for (size_t piece : pieces) {
                SCOPED_TRACE(std::string(d.name) + " level " + std::to_string(level) + " piece " + std::to_string(piece));
                PieceRun run = InflateInPieces(stream, piece);
                ASSERT_EQ(run.result, 0);
                ASSERT_EQ(run.out, d.bytes);
                for (size_t i = 0; i + 1 < run.flushes.size(); i++) ASSERT_EQ(run.flushes[i], 32768u);
                EXPECT_EQ(run.taken, stream.size());  // just the trailer's end
            }
        }
}

TEST(InflateZlib, StreamsEndingAnywhereAroundTheFastLoopsMargin) {
    // Streams of every length from a few bytes to well past the fast loop's 16-byte need, in
    // one piece and followed by other bytes (as image data is followed by the next chunk):
    // the end is found exactly, whatever the loop had at hand when it stopped.
    const Bytes text = Text(400);
    for (bool plain : {false, true})
        for (size_t n = 0; n <= 120; n++)
            for (int level : {0, 1, 9}) {
                Bytes data(text.begin(), text.begin() + (ptrdiff_t)n * 3);
                Bytes stream = pt_Compress(data, level);
                for (size_t extra : {0, 1, 15, 16, 40}) {
                    Bytes padded = stream;
                    padded.insert(padded.end(), extra, 0xA5);
                    InflateRun run = pt_Inflate(padded, plain);
                    ASSERT_EQ(run.result, 0) << n << " " << level << " " << extra;
                    ASSERT_EQ(run.out, data) << n << " " << level << " " << extra;
                    ASSERT_EQ(run.left, extra) << n << " " << level;
                }
            }
}

TEST(InflateZlib, EightBitWindowHeaderFlushesEvery256Bytes) {
    // zlib never writes CINFO 0; rewrite the header of a stream whose distances stay below 256.
    Bytes data = Text(5000);
    Bytes stream = pt_Compress(data, 9, Z_RLE, 9);  // RLE: every distance is 1
    stream[0] = 0x08;
    stream[1] = 0x1D;  // 0x081D is a multiple of 31
    InflateRun run = pt_Inflate(stream);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.out, data);
    EXPECT_EQ(run.windowSize, 256u);
    ASSERT_EQ(run.flushes.size(), (data.size() + 255) / 256);
    EXPECT_EQ(run.flushes[0], 256u);
}

TEST(InflateZlib, DamagedAdlerTrailerChangesNothingButTheCheck) {
    Bytes data = ImageLike(64, 64);
    Bytes stream = pt_Compress(data);
    stream.back() ^= 0x55;
    InflateRun run = pt_Inflate(stream);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.out, data);
    EXPECT_NE(run.trailer, run.adler);
    EXPECT_EQ(run.end, INF_BAD_ADLER);
}

TEST(InflateZlib, TrailerCutShortStillDecodes) {
    // The source hands out fill bytes for the missing trailer; the data is whole.
    Bytes data = Text(3000);
    Bytes stream = pt_Compress(data);
    stream.resize(stream.size() - 4);
    InflateRun run = pt_Inflate(stream);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.out, data);
}

}  // namespace
