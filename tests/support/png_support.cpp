/*
 * Produces PNG and zlib material in two independent ways and runs the program's decoders over it.
 * A picture's sample function is packed into rows, filtered pass by pass, compressed by zlib and
 * wrapped in chunks; libpng can write the same picture from the same packed rows. The expected
 * pixels come straight from the sample function, without passing through filters or compression,
 * so they can be compared with what png_Read returns.
 */
#include "support/png_support.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "png/adam7.h"
#include "png/inflate.h"
#include "png/png.h"

Bytes pt_Compress(const Bytes &data, int level, int strategy, int windowBits) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy) != Z_OK) return {};
    // deflateBound covers the worst case for the settings just given to deflateInit2, so the
    // single Z_FINISH call below can finish the stream without growing the buffer.
    Bytes out(deflateBound(&z, data.size()) + 64);
    z.next_in = const_cast<uint8_t *>(data.data());
    z.avail_in = (uInt)data.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

namespace {

int Collect(void *context, const uint8_t *data, uint32_t n) {
    InflateRun *run = (InflateRun *)context;
    // The piece is copied at once, and its size is kept apart so that tests can check where the
    // output was cut as well as its content.
    run->out.insert(run->out.end(), data, data + n);
    run->flushes.push_back(n);
    return 0;
}

// Supplies a zero byte whenever the decompressor asks for more than the stream holds, and counts
// it in fill, so a truncated stream runs on into zeros.
uint8_t FillZero(InfInput *input) {
    input->fill++;
    return 0;
}

}  // namespace

InflateRun pt_Inflate(const Bytes &stream, bool plain) {
    InflateRun run{};
    std::unique_ptr<InfState> s(new InfState);
    s->input = InfInput{stream.data(), (uint32_t)stream.size(), 0, FillZero, nullptr};
    s->sink = Collect;
    s->sinkContext = &run;
    s->checkAdler = true;
    s->plainFastLoop = plain;
    run.result = zlib_Begin(s.get());
    if (run.result == 0) {
        run.windowSize = s->windowSize;
        run.result = inf_Inflate(s.get());
    }
    // Runs even when the header or the data failed, so end is set in every result and can be
    // checked apart from result.
    run.end = zlib_End(s.get());
    run.adler = inf_Adler(s.get());
    run.trailer = s->trailer;
    run.left = s->input.avail;
    return run;
}

uint32_t pt_Crc(const uint8_t *data, size_t n) { return (uint32_t)crc32(0, data, (uInt)n); }

// Big-endian, as PNG stores its integers: 258 becomes 0, 0, 1, 2.
static void Put32(Bytes &out, uint32_t v) {
    for (int i = 3; i >= 0; i--) out.push_back((uint8_t)(v >> (8 * i)));
}

// The CRC covers the type and the data but not the length, hence the separate body; the length
// counts the data alone.
Bytes pt_Chunk(const char *type, const Bytes &data) {
    Bytes out;
    Put32(out, (uint32_t)data.size());
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, pt_Crc(body.data(), body.size()));
    return out;
}

Bytes pt_Signature() { return {137, 80, 78, 71, 13, 10, 26, 10}; }

Bytes pt_Ihdr(uint32_t width, uint32_t height, int depth, int colourType, int interlace) {
    Bytes d;
    Put32(d, width);
    Put32(d, height);
    d.push_back((uint8_t)depth);
    d.push_back((uint8_t)colourType);
    // Compression method and filter method, for both of which PNG defines only 0.
    d.push_back(0);
    d.push_back(0);
    d.push_back((uint8_t)interlace);
    return pt_Chunk("IHDR", d);
}

int pt_Channels(int colourType) {
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// Works in int, so the average's sum (up to 510) and the Paeth estimate don't wrap at 8 bits.
// Paeth ties go to a, then b, then c. With a = 10, b = 20, c = 12 the estimate is 18, the
// distances are 8, 2 and 6, and b is returned.
static int Predict(int type, int a, int b, int c) {
    switch (type) {
    case 1: return a;
    case 2: return b;
    case 3: return (a + b) / 2;
    case 4: {
        int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
        if (pa <= pb && pa <= pc) return a;
        return pb <= pc ? b : c;
    }
    default: return 0;
    }
}

// Packs the samples of one row of a pass at the picture's depth.
static Bytes PackRow(const PngPicture &p, uint32_t y, uint32_t firstColumn, uint32_t step) {
    int channels = pt_Channels(p.colourType);
    Bytes row;
    int acc = 0, bits = 0;
    for (uint32_t x = firstColumn; x < p.width; x += step) {
        for (int c = 0; c < channels; c++) {
            int v = p.sample(x, y, c);
            if (p.depth == 16) {
                row.push_back((uint8_t)(v >> 8));
                row.push_back((uint8_t)v);
            } else if (p.depth == 8) {
                row.push_back((uint8_t)v);
            } else {
                // The first sample ends up in the highest bits. A sample must fit the depth, or it
                // would spill into its neighbour. Depths 1, 2 and 4 divide 8, so bits hits 8
                // exactly.
                acc = (acc << p.depth) | v;
                bits += p.depth;
                if (bits == 8) {
                    row.push_back((uint8_t)acc);
                    acc = bits = 0;
                }
            }
        }
    }
    // Pads the last byte with zero bits on the right: samples 1, 2, 3 at depth 2 leave acc = 27
    // with 6 bits, stored as 108.
    if (bits) row.push_back((uint8_t)(acc << (8 - bits)));
    return row;
}

Bytes pt_ImageData(const PngPicture &p) {
    int channels = pt_Channels(p.colourType);
    // Filters look back by whole bytes, at least one: depth 4 grey gives 1, 16-bit RGB gives 6.
    size_t bpp = (size_t)std::max(1, p.depth / 8) * channels;
    Bytes out;
    for (int pass = 0; pass < (p.interlace ? 7 : 1); pass++) {
        Adam7Pass a = p.interlace ? adam7Passes[pass] : Adam7Pass{0, 0, 1, 1};
        // A small picture can have passes without columns; these must add nothing, not even filter
        // bytes.
        if (adam7_Count(p.width, a.firstColumn, a.columnStep) == 0) continue;
        Bytes previous;
        uint32_t rowIndex = 0;
        for (uint32_t y = a.firstRow; y < p.height; y += a.rowStep, rowIndex++) {
            Bytes raw = PackRow(p, y, a.firstColumn, a.columnStep);
            // The row above a pass's first row counts as zeros; previous starts empty in each
            // pass, so no pass predicts from another.
            if (previous.empty()) previous.assign(raw.size(), 0);
            int type = p.filter ? p.filter(pass, rowIndex) : 0;
            out.push_back((uint8_t)type);
            for (size_t i = 0; i < raw.size(); i++) {
                int left = i >= bpp ? raw[i - bpp] : 0, up = previous[i], corner = i >= bpp ? previous[i - bpp] : 0;
                // The difference wraps modulo 256 (5 - 10 is stored as 251), which the decoder's
                // addition undoes. Types above 4 are written as given, with the bytes left
                // unfiltered, so a test can make a file with an invalid filter type.
                out.push_back((uint8_t)(raw[i] - Predict(type > 4 ? 0 : type, left, up, corner)));
            }
            previous = raw;
        }
    }
    return out;
}

// Takes the compressed data as it is, so a test can pass a damaged or specially compressed stream.
// idatSize must be above 0 for the loop to advance.
Bytes pt_PngFromData(const PngPicture &p, const Bytes &zlibData, size_t idatSize) {
    Bytes out = pt_Signature();
    Bytes ihdr = pt_Ihdr(p.width, p.height, p.depth, p.colourType, p.interlace);
    out.insert(out.end(), ihdr.begin(), ihdr.end());
    if ((p.colourType & 1) && p.paletteEntries > 0) {
        Bytes palette;
        for (int i = 0; i < p.paletteEntries; i++) {
            palette.push_back((uint8_t)i);
            palette.push_back((uint8_t)(255 - i));
            palette.push_back((uint8_t)(i * 7));
        }
        Bytes plte = pt_Chunk("PLTE", palette);
        out.insert(out.end(), plte.begin(), plte.end());
    }
    for (size_t at = 0; at < zlibData.size(); at += idatSize) {
        size_t n = std::min(idatSize, zlibData.size() - at);
        Bytes idat = pt_Chunk("IDAT", Bytes(zlibData.begin() + at, zlibData.begin() + at + n));
        out.insert(out.end(), idat.begin(), idat.end());
    }
    Bytes iend = pt_Chunk("IEND", {});
    out.insert(out.end(), iend.begin(), iend.end());
    return out;
}

Bytes pt_Png(const PngPicture &p, size_t idatSize) { return pt_PngFromData(p, pt_Compress(pt_ImageData(p)), idatSize); }

Bytes pt_Expected(const PngPicture &p) {
    int channels = pt_Channels(p.colourType);
    int max = (1 << p.depth) - 1;
    Bytes out;
    for (uint32_t y = 0; y < p.height; y++)
        for (uint32_t x = 0; x < p.width; x++)
            for (int c = 0; c < channels; c++) {
                int v = p.sample(x, y, c);
                if (p.depth == 16) {
                    out.push_back((uint8_t)(v >> 8));
                    out.push_back((uint8_t)v);
                } else {
                    // Low depths are stretched to the full range: at depth 2 the samples 0 to 3
                    // become 0, 85, 170 and 255.
                    out.push_back((uint8_t)(p.depth < 8 ? v * 255 / max : v));
                }
            }
    return out;
}

static void WriteToVector(png_structp png, png_bytep data, png_size_t n) {
    Bytes *out = (Bytes *)png_get_io_ptr(png);
    out->insert(out->end(), data, data + n);
}

Bytes pt_LibpngWrite(const PngPicture &p) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here; the caller then gets an empty result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, WriteToVector, nullptr);
    png_set_IHDR(png, info, p.width, p.height, p.depth, p.colourType,
                 p.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    if (p.colourType == 3) {
        // The same colours as in pt_PngFromData; the two must stay alike for both writers to
        // describe one picture.
        for (int i = 0; i < 256; i++) palette[i] = png_color{(png_byte)i, (png_byte)(255 - i), (png_byte)(i * 7)};
        png_set_PLTE(png, info, palette, 1 << std::min(p.depth, 8));
    }
    png_set_filter(png, 0, PNG_ALL_FILTERS);
    png_write_info(png, info);
    int passes = p.interlace ? png_set_interlace_handling(png) : 1;
    std::vector<Bytes> rows;
    for (uint32_t y = 0; y < p.height; y++) rows.push_back(PackRow(p, y, 0, 1));
    // Every pass is given all the full-width rows; with interlace handling on, libpng picks out
    // the pixels that belong to the pass.
    for (int pass = 0; pass < passes; pass++)
        for (uint32_t y = 0; y < p.height; y++) png_write_row(png, rows[y].data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// With a caller's info, the pixels stay in it and the caller has to free them; otherwise the local
// one is freed once its pixels are copied. Code 99 means the memory stream couldn't be opened.
PngRun pt_Read(const Bytes &file, PngInfo *info) {
    PngRun run{};
    PngInfo local;
    if (!info) info = &local;
    FILE *f = fmemopen(const_cast<uint8_t *>(file.data()), file.size(), "rb");
    if (!f) {
        run.result = 99;
        return run;
    }
    run.result = png_Read(f, info);
    fclose(f);
    if (run.result == 0 && info->pixels) {
        // Bytes without row padding: a 3 x 2 RGB picture at 16 bits has 3 * 2 * 3 * 2 = 36.
        size_t bytes = (size_t)info->width * info->height * info->channels * (info->bitDepth == 16 ? 2 : 1);
        run.pixels.assign(info->pixels, info->pixels + bytes);
    }
    if (info == &local) png_FreeInfo(&local);
    return run;
}
