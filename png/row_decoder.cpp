// The PNG row decoder. Decoded bytes arrive in window-sized pieces; each piece is cut at row
// boundaries and every segment is unfiltered in one loop, which gives the same rows as taking
// the bytes one at a time. Finished rows of an Adam7 picture are appended to the pass buffer
// of their pass (low depths expanded to one byte per sample) and the assembly lays the passes
// out as pixels. A plain picture's single pass would be copied unchanged, so its rows are
// decoded straight into the pixel block instead; the pass buffer's fill is only counted, so
// that data beyond its capacity still fails the read.
#include "png/row_decoder.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "png/adam7.h"
#include "png/png.h"

namespace {

enum { FILTER_NEXT = -1 };  // the next byte is a row's filter type

size_t PassColumns(const RowState &rs, int pass) {
    if (!rs.format.interlace) return rs.format.width;
    return adam7_Count(rs.format.width, adam7Passes[pass].firstColumn, adam7Passes[pass].columnStep);
}

size_t PassRows(const RowState &rs, int pass) {
    if (!rs.format.interlace) return rs.format.height;
    return adam7_Count(rs.format.height, adam7Passes[pass].firstRow, adam7Passes[pass].rowStep);
}

size_t RowLength(const RowState &rs, size_t columns) {
    if (rs.format.depth >= 8) return columns * rs.pixelBytes;
    return ((columns - 1) * rs.format.depth) / 8 + 1;
}

// Bytes a pass leaves in its buffer once complete.
uint64_t PassBytes(const RowState &rs, int pass) {
    uint64_t columns = PassColumns(rs, pass);
    uint64_t row = rs.format.depth >= 8 ? columns * rs.pixelBytes : columns;
    uint64_t rows = PassRows(rs, pass);
    if (row && rows > PNG_PASS_CAPACITY / row) return (uint64_t)PNG_PASS_CAPACITY + 1;
    return row * rows;
}

// Written as selects, not branches: on noisy rows the choice is unpredictable.
inline int Paeth(int a, int b, int c) {
    int p = b - c, q = a - c;
    int pa = p < 0 ? -p : p, pb = q < 0 ? -q : q, pc = (p + q) < 0 ? -(p + q) : p + q;
    int bc = pb <= pc ? b : c;
    return (pa <= pb && pa <= pc) ? a : bc;
}

// A plain picture's row: counted against pass buffer 0, expanded into place at low depths,
// then the next row's place (within the pixel block or, past the image, a row buffer).
int FinishDirectRow(RowState &rs) {
    if (rs.outRow > PNG_PASS_CAPACITY - rs.passLength) return PNG_TOO_LARGE;
    rs.passLength += rs.outRow;
    uint32_t y = rs.rowCounter++;
    rs.filter = FILTER_NEXT;
    rs.position = 0;
    if (rs.format.depth < 8) {
        if (y < rs.format.height) {
            uint8_t *out = rs.pixels + (size_t)y * rs.outRow;
            const unsigned depth = rs.format.depth, mask = (1u << depth) - 1;
            size_t bit = 0;
            for (size_t i = 0; i < rs.outRow; i++, bit += depth)
                out[i] = rs.scale[(rs.current[bit >> 3] >> (8 - depth - (bit & 7))) & mask];
        }
        std::swap(rs.current, rs.previous);
        return 0;
    }
    rs.previous = rs.current;
    if (y + 1 < rs.format.height)
        rs.current = rs.pixels + (size_t)(y + 1) * rs.rowLength;
    else
        rs.current = rs.previous == rs.scratch[0] ? rs.scratch[1] : rs.scratch[0];
    return 0;
}

int FinishRow(RowDecoder *d) {
    RowState &rs = d->rs;
    if (rs.direct) return FinishDirectRow(rs);
    int target = rs.format.interlace ? rs.pass : 0;
    int result;
    if (rs.format.depth >= 8) {
        result = pass_Append(&d->passes[target], rs.current, rs.rowLength);
    } else {
        size_t columns = PassColumns(rs, rs.pass);
        PassBuffer &pb = d->passes[target];
        if (columns > pb.capacity - pb.position) return PNG_TOO_LARGE;
        uint8_t *out = pb.data + pb.position;
        const unsigned depth = rs.format.depth, mask = (1u << depth) - 1;
        size_t bit = 0;
        for (size_t i = 0; i < columns; i++, bit += depth)
            out[i] = rs.scale[(rs.current[bit >> 3] >> (8 - depth - (bit & 7))) & mask];
        pb.position += columns;
        if (pb.position > pb.length) pb.length = pb.position;
        result = 0;
    }
    rs.filter = FILTER_NEXT;
    rs.position = 0;
    std::swap(rs.current, rs.previous);
    if (!rs.format.interlace) {
        rs.rowCounter++;
        return result;
    }
    rs.rowCounter += adam7Passes[rs.pass].rowStep;
    if (rs.rowCounter < rs.format.height) return result;
    int next = rs.pass + 1;
    while (next < 7 && (PassColumns(rs, next) == 0 || PassRows(rs, next) == 0)) next++;
    if (next >= 7) return result;  // after the last pass nothing changes but the counter
    rs.pass = next;
    rs.rowCounter = adam7Passes[next].firstRow;
    rs.rowLength = RowLength(rs, PassColumns(rs, next));
    memset(rs.previous, 0, rs.rowLength);
    return result;
}

}  // namespace

int pass_Open(PassBuffer *pb) {
    if (!pb->data) {
        pb->data = (uint8_t *)malloc(PNG_PASS_CAPACITY);
        if (!pb->data) return PNG_NO_MEMORY;
    }
    pb->capacity = PNG_PASS_CAPACITY;
    pb->position = 0;
    pb->length = 0;
    return 0;
}

int pass_Append(PassBuffer *pb, const uint8_t *data, size_t n) {
    if (n > pb->capacity - pb->position) return PNG_TOO_LARGE;
    memcpy(pb->data + pb->position, data, n);
    pb->position += n;
    if (pb->position > pb->length) pb->length = pb->position;
    return 0;
}

namespace {

// Whole pixels of a row with a filter that looks left: each channel's left neighbour stays in
// a register instead of being read back from the row just written. x is a multiple of BPP, at
// least BPP; returns where it stopped.
template <int BPP>
size_t UnfilterPixels(int filter, uint8_t *__restrict row, const uint8_t *__restrict previous,
                      const uint8_t *__restrict data, size_t x, size_t end) {
    int a[BPP], c[BPP];
    for (int k = 0; k < BPP; k++) {
        a[k] = row[x - BPP + k];
        c[k] = previous[x - BPP + k];
    }
    data -= x;
    if (filter == 1) {
        for (; x + BPP <= end; x += BPP)
            for (int k = 0; k < BPP; k++) row[x + k] = (uint8_t)(a[k] = (uint8_t)(data[x + k] + a[k]));
    } else if (filter == 3) {
        for (; x + BPP <= end; x += BPP)
            for (int k = 0; k < BPP; k++)
                row[x + k] = (uint8_t)(a[k] = (uint8_t)(data[x + k] + ((a[k] + previous[x + k]) >> 1)));
    } else {
        for (; x + BPP <= end; x += BPP)
            for (int k = 0; k < BPP; k++) {
                int b = previous[x + k];
                row[x + k] = (uint8_t)(a[k] = (uint8_t)(data[x + k] + Paeth(a[k], b, c[k])));
                c[k] = b;
            }
    }
    return x;
}

#if defined(__SSE2__)
// Built from single bytes: a 3-byte memcpy would go through the stack and stall on it.
template <int BPP>
inline __m128i LoadPixel(const uint8_t *p) {
    uint32_t v = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (BPP == 4 ? (uint32_t)p[3] << 24 : 0);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)v), _mm_setzero_si128());
}

inline __m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// Paeth over whole pixels of 3 or 4 bytes, all channels at once in 16-bit lanes: the choice
// is the same as the scalar one (a on ties with both, then b).
template <int BPP>
size_t PaethPixels(uint8_t *row, const uint8_t *previous, const uint8_t *data, size_t x, size_t end) {
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i a = LoadPixel<BPP>(row + x - BPP), c = LoadPixel<BPP>(previous + x - BPP);
    data -= x;
    for (; x + BPP <= end; x += BPP) {
        __m128i b = LoadPixel<BPP>(previous + x);
        __m128i p = _mm_sub_epi16(b, c), q = _mm_sub_epi16(a, c);
        __m128i pa = Abs16(p), pb = Abs16(q), pc = Abs16(_mm_add_epi16(p, q));
        __m128i takeB = _mm_cmplt_epi16(pb, pa);
        __m128i pick = _mm_or_si128(_mm_and_si128(takeB, b), _mm_andnot_si128(takeB, a));
        __m128i best = _mm_min_epi16(pa, pb);
        __m128i takeC = _mm_cmplt_epi16(pc, best);
        pick = _mm_or_si128(_mm_and_si128(takeC, c), _mm_andnot_si128(takeC, pick));
        a = _mm_and_si128(_mm_add_epi16(LoadPixel<BPP>(data + x), pick), low);
        uint32_t out = (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(a, a));
        row[x] = (uint8_t)out;
        row[x + 1] = (uint8_t)(out >> 8);
        row[x + 2] = (uint8_t)(out >> 16);
        if (BPP == 4) row[x + 3] = (uint8_t)(out >> 24);
        c = b;
    }
    return x;
}
#endif

inline uint8_t Predict(int filter, int a, int b, int c) {
    switch (filter) {
    case 1: return (uint8_t)a;
    case 2: return (uint8_t)b;
    case 3: return (uint8_t)((a + b) >> 1);
    default: return (uint8_t)Paeth(a, b, c);
    }
}

}  // namespace

void row_Unfilter(int filter, uint8_t *row, const uint8_t *previous, const uint8_t *data, size_t from,
                  size_t n, size_t bpp) {
    size_t end = from + n, x = from;
    if (filter == 0 || filter > 4) {
        memcpy(row + from, data, n);
        return;
    }
    if (filter == 2) {
        uint8_t *__restrict out = row;
        const uint8_t *__restrict up = previous;
        const uint8_t *__restrict in = data - from;
        for (; x < end; x++) out[x] = (uint8_t)(in[x] + up[x]);
        return;
    }
    // The first bpp bytes of a row have no left neighbour (a = c = 0); then byte by byte up
    // to a pixel boundary, whole pixels, and the rest.
    for (; x < end && (x < bpp || x % bpp != 0); x++) {
        int a = x >= bpp ? row[x - bpp] : 0, c = x >= bpp ? previous[x - bpp] : 0;
        row[x] = (uint8_t)(data[x - from] + Predict(filter, a, previous[x], c));
    }
    if (x < end) {
        const uint8_t *in = data + (x - from);
        size_t pixels = bpp;
#if defined(__SSE2__)
        if (filter == 4 && (bpp == 3 || bpp == 4)) {
            x = bpp == 3 ? PaethPixels<3>(row, previous, in, x, end) : PaethPixels<4>(row, previous, in, x, end);
            pixels = 0;  // done: no scalar loop
        }
#endif
        switch (pixels) {
        case 1: x = UnfilterPixels<1>(filter, row, previous, in, x, end); break;
        case 2: x = UnfilterPixels<2>(filter, row, previous, in, x, end); break;
        case 3: x = UnfilterPixels<3>(filter, row, previous, in, x, end); break;
        case 4: x = UnfilterPixels<4>(filter, row, previous, in, x, end); break;
        case 6: x = UnfilterPixels<6>(filter, row, previous, in, x, end); break;
        case 8: x = UnfilterPixels<8>(filter, row, previous, in, x, end); break;
        default: break;
        }
    }
    for (; x < end; x++) row[x] = (uint8_t)(data[x - from] + Predict(filter, row[x - bpp], previous[x], previous[x - bpp]));
}

int row_Begin(RowDecoder *d, const RowFormat &format) {
    row_End(d);
    RowState &rs = d->rs;
    rs = RowState{};
    rs.format = format;
    rs.filter = FILTER_NEXT;
    int depth = format.depth;
    rs.bpp = (size_t)(depth / 8 > 1 ? depth / 8 : 1) * format.channels;
    rs.pixelBytes = (size_t)format.channels * (depth == 16 ? 2 : 1);
    // A picture without pixels or channels (image data before IHDR) has nothing to decode
    // into; the check after IEND turns it down.
    if (format.width == 0 || format.height == 0 || format.channels <= 0 || depth <= 0) {
        rs.discard = true;
        return 0;
    }
    uint32_t maxValue = (1u << (depth < 8 ? depth : 8)) - 1;
    for (uint32_t v = 0; v < 256; v++) rs.scale[v] = (uint8_t)((v & maxValue) * 255 / maxValue);
    for (int pass = 0; pass < (format.interlace ? 7 : 1); pass++)
        if (PassBytes(rs, pass) > PNG_PASS_CAPACITY) return PNG_TOO_LARGE;
    rs.fullLength = RowLength(rs, format.width);
    rs.scratch[0] = (uint8_t *)calloc(rs.fullLength, 1);
    rs.scratch[1] = (uint8_t *)calloc(rs.fullLength, 1);
    rs.current = rs.scratch[0];
    rs.previous = rs.scratch[1];
    rs.rowLength = RowLength(rs, PassColumns(rs, 0));
    rs.direct = !format.interlace;
    if (rs.direct) {
        rs.outRow = depth >= 8 ? rs.rowLength : format.width;
        // Bounded by the pass check above: at most two bytes per counted sample.
        const PixelTarget &target = d->target;
        if (target.make && rs.pixelBytes == 1) rs.pixels = target.make(target.context, format.width, format.height);
        rs.borrowed = rs.pixels != nullptr;
        if (!rs.pixels) rs.pixels = (uint8_t *)malloc((size_t)format.width * format.height * rs.pixelBytes);
        if (depth >= 8) rs.current = rs.pixels;
    }
    if (!rs.scratch[0] || !rs.scratch[1] || (rs.direct && !rs.pixels)) {
        row_End(d);
        return PNG_NO_MEMORY;
    }
    return 0;
}

int row_OpenPasses(RowDecoder *d) {
    if (d->rs.direct || d->rs.discard) return 0;  // nothing is kept in them
    for (int i = 0; i < 7; i++) {
        int result = pass_Open(&d->passes[i]);
        if (result) return result;
    }
    return 0;
}

int row_Sink(void *decoder, const uint8_t *data, uint32_t n) {
    RowDecoder *d = (RowDecoder *)decoder;
    RowState &rs = d->rs;
    if (rs.discard) return 0;
    while (n > 0) {
        if (rs.filter == FILTER_NEXT) {
            rs.filter = *data > 4 ? 0 : *data;
            data++;
            n--;
            continue;
        }
        size_t take = rs.rowLength - rs.position;
        if (take > n) take = n;
        row_Unfilter(rs.filter, rs.current, rs.previous, data, rs.position, take, rs.bpp);
        rs.position += take;
        data += take;
        n -= (uint32_t)take;
        if (rs.position == rs.rowLength) {
            int result = FinishRow(d);
            if (result) return result;
        }
    }
    return 0;
}

int row_Assemble(RowDecoder *d, uint8_t **pixels) {
    RowState &rs = d->rs;
    *pixels = nullptr;
    d->borrowed = rs.borrowed;
    if (rs.discard) return 0;
    size_t size = (size_t)rs.format.width * rs.format.height * rs.pixelBytes;
    if (rs.direct) {
        // Rows that never came whole stay zero.
        size_t rows = rs.rowCounter < rs.format.height ? rs.rowCounter : rs.format.height;
        size_t have = rows * rs.outRow;
        memset(rs.pixels + have, 0, size - have);
        *pixels = rs.pixels;
        rs.pixels = nullptr;
        rs.borrowed = false;
        return 0;
    }
    uint8_t *out = (uint8_t *)malloc(size);
    if (!out) return PNG_NO_MEMORY;
    size_t taken[7] = {};
    const size_t bytes = rs.pixelBytes;
    uint8_t *p = out;
    for (uint32_t y = 0; y < rs.format.height; y++) {
        const uint8_t *block = adam7Block[y & 7];
        for (uint32_t x = 0; x < rs.format.width; x++, p += bytes) {
            int pass = block[x & 7];
            const PassBuffer &pb = d->passes[pass];
            if (taken[pass] + bytes <= pb.length) {
                memcpy(p, pb.data + taken[pass], bytes);
                taken[pass] += bytes;
            } else {
                memset(p, 0, bytes);
            }
        }
    }
    *pixels = out;
    return 0;
}

void row_End(RowDecoder *d) {
    RowState &rs = d->rs;
    free(rs.scratch[0]);
    free(rs.scratch[1]);
    if (!rs.borrowed) free(rs.pixels);
    rs.borrowed = false;
    rs.scratch[0] = rs.scratch[1] = rs.current = rs.previous = rs.pixels = nullptr;
}

void row_Free(RowDecoder *d) {
    row_End(d);
    for (PassBuffer &pb : d->passes) {
        free(pb.data);
        pb = PassBuffer{};
    }
}
