// png_Read: the chunk loop, the chunk handlers and the decompressor's byte source.
//
// Chunk CRCs are read past without a check, the Adler-32 trailer is read but not compared,
// chunk order is not checked. The image data of all consecutive IDAT chunks is one
// zlib stream; the source hands out fill bytes once it runs dry, so exhaustion never stops
// the decompressor (see NextByte).
#include <cstdlib>
#include <cstring>
#include <string>

#include "png/inflate.h"
#include "png/png.h"
#include "png/row_decoder.h"

namespace {

constexpr uint32_t ChunkType(const char name[5]) {
    return (uint32_t)(uint8_t)name[0] << 24 | (uint32_t)(uint8_t)name[1] << 16 |
           (uint32_t)(uint8_t)name[2] << 8 | (uint8_t)name[3];
}

enum : uint32_t {
    IHDR = ChunkType("IHDR"), PLTE = ChunkType("PLTE"), IDAT = ChunkType("IDAT"), IEND = ChunkType("IEND"),
    GAMA = ChunkType("gAMA"), CHRM = ChunkType("cHRM"), PHYS = ChunkType("pHYs"), OFFS = ChunkType("oFFs"),
    SCAL = ChunkType("sCAL"), TRNS = ChunkType("tRNS"), TEXT = ChunkType("tEXt"), ZTXT = ChunkType("zTXt"),
    BKGD = ChunkType("bKGD"), HIST = ChunkType("hIST"), TIME = ChunkType("tIME"), SBIT = ChunkType("sBIT"),
};

// Bytes the source hands out once the data is spent: past the end of a zTXt chunk, after a
// short read, after a header whose type is not letters, and for a chunk that is not IDAT.
enum : uint8_t { FILL_TEXT_END = 250, FILL_BAD_TYPE = 250, FILL_SHORT = 252, FILL_NOT_IDAT = 245 };

enum { MAX_KEYWORD = 80 };

const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
const char *const keywords[PNG_TEXTS] = {"Author", "Copyright", "Software", "Source", "Title"};
const char extraName[] = "pngextra.tmp";

// Everything one read needs, made per png_Read: nothing is shared between reads.
struct Reader {
    FILE *file;
    PngInfo *info;
    uint32_t chunkType;
    uint32_t chunkLeft;  // data bytes of the current chunk not read yet
    bool imageSeen;
    bool paletteSeen;
    bool pixelsBorrowed;  // info->pixels belongs to the loader's image (the pixel target)
    int sinkFailure;      // why the last sink refused its bytes (a PNG code)
    uint8_t input[PNG_INPUT_SIZE];
    char scaleText[PNG_INPUT_SIZE + 2];
    RowDecoder rows;
    InfState inflate;
};

uint32_t BE32(const uint8_t *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
uint16_t BE16(const uint8_t *p) { return (uint16_t)(p[0] << 8 | p[1]); }

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Up to n bytes of the current chunk's data; returns the count read.
size_t ReadData(Reader *rd, uint8_t *to, size_t n) {
    if (n > rd->chunkLeft) n = rd->chunkLeft;
    size_t got = n ? fread(to, 1, n, rd->file) : 0;
    rd->chunkLeft -= (uint32_t)got;
    return got;
}

// Reads exactly n bytes of chunk data (n at most the input buffer's size), or PNG_SHORT_READ.
int ReadFixed(Reader *rd, uint8_t *to, size_t n) { return ReadData(rd, to, n) == n ? 0 : PNG_SHORT_READ; }

void SkipRest(Reader *rd) {
    while (rd->chunkLeft > 0 && ReadData(rd, rd->input, PNG_INPUT_SIZE) > 0) {
    }
}

int ReadHeader(Reader *rd) {
    uint8_t head[8];
    if (fread(head, 1, 8, rd->file) != 8) return PNG_SHORT_READ;
    rd->chunkLeft = BE32(head);
    rd->chunkType = BE32(head + 4);
    for (int i = 4; i < 8; i++)
        if (!IsLetter(head[i])) return PNG_BAD_FORMAT;
    return 0;
}

int ReadCrc(Reader *rd) {
    uint8_t crc[4];
    return fread(crc, 1, 4, rd->file) == 4 ? 0 : PNG_SHORT_READ;
}

int Signature(Reader *rd) {
    uint8_t head[8] = {};
    if (fread(head, 1, 8, rd->file) == 8 && memcmp(head, signature, 8) == 0) return 0;
    // A 128-byte header may stand in front of the PNG data.
    uint8_t prefix[128] = {};
    if (fread(prefix, 1, 128, rd->file) == 128 && memcmp(prefix + 120, signature, 8) == 0) return 0;
    return PNG_BAD_FORMAT;
}

void SetText(Reader *rd, int slot, const char *text, size_t n) {
    char *copy = (char *)malloc(n + 1);
    if (!copy) return;
    memcpy(copy, text, n);
    copy[n] = 0;
    free(rd->info->texts[slot]);
    rd->info->texts[slot] = copy;
}

// ---- chunk handlers ----

int Header(Reader *rd) {
    if (rd->chunkLeft <= 12) return PNG_BAD_FORMAT;
    uint8_t h[13];
    if (int r = ReadFixed(rd, h, 13)) return r;
    PngInfo *info = rd->info;
    info->width = BE32(h);
    info->height = BE32(h + 4);
    int depth = h[8], type = h[9];
    if (h[10] != 0 || h[11] != 0 || h[12] > 1) return PNG_BAD_FORMAT;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return PNG_BAD_FORMAT;
    if (depth < 8 && (type == 2 || type == 4 || type == 6)) return PNG_BAD_FORMAT;
    info->bitDepth = depth;
    info->paletteFlag = type & 1;
    info->colourFlag = (type >> 1) & 1;
    info->alphaFlag = (type >> 2) & 1;
    info->channels = (info->colourFlag && !info->paletteFlag ? 3 : 1) + info->alphaFlag;
    info->interlace = h[12];
    return 0;
}

int Palette(Reader *rd) {
    PngInfo *info = rd->info;
    if (!info->paletteFlag || rd->paletteSeen) return 0;
    uint32_t count = rd->chunkLeft / 3;
    if (count > 256) count = 256;
    if (count == 0) return PNG_BAD_FORMAT;
    if (ReadData(rd, rd->input, 3 * count) < 3 * count) return PNG_SHORT_READ;
    memcpy(info->palette, rd->input, 3 * count);
    info->paletteCount = (int32_t)count;
    rd->paletteSeen = true;
    return 0;
}

int Transparency(Reader *rd) {
    PngInfo *info = rd->info;
    info->transparencyFlag = 1;
    if (info->paletteFlag) {
        // Only 256 alpha entries exist; the rest of a longer chunk is skipped.
        size_t n = ReadData(rd, info->paletteAlpha, 256);
        for (int i = (int)n; i < info->paletteCount; i++) info->paletteAlpha[i] = 255;
        return 0;
    }
    uint8_t v[6];
    if (info->colourFlag) {
        if (rd->chunkLeft < 6) return PNG_BAD_FORMAT;
        if (int r = ReadFixed(rd, v, 6)) return r;
        for (int i = 0; i < 3; i++) info->transparentColour[i] = BE16(v + 2 * i);
        return 0;
    }
    if (rd->chunkLeft < 2) return PNG_BAD_FORMAT;
    if (int r = ReadFixed(rd, v, 2)) return r;
    info->transparentColour[0] = BE16(v);
    return 0;
}

int Gamma(Reader *rd) {
    if (rd->chunkLeft < 4) return PNG_BAD_FORMAT;
    uint8_t v[4];
    if (int r = ReadFixed(rd, v, 4)) return r;
    rd->info->gamma = BE32(v) * 0.00001;
    return 0;
}

int Chromaticities(Reader *rd) {
    if (rd->chunkLeft < 32) return PNG_BAD_FORMAT;
    uint8_t v[32];
    if (int r = ReadFixed(rd, v, 32)) return r;
    for (int i = 0; i < 8; i++) rd->info->chromaticities[i] = BE32(v + 4 * i);
    return 0;
}

int Physical(Reader *rd, bool offsets) {
    if (rd->chunkLeft < 9) return PNG_BAD_FORMAT;
    uint8_t v[9];
    if (int r = ReadFixed(rd, v, 9)) return r;
    PngInfo *info = rd->info;
    if (offsets) {
        info->offsetX = (int32_t)BE32(v);
        info->offsetY = (int32_t)BE32(v + 4);
        info->offsetUnit = v[8];
    } else {
        info->pixelsPerUnitX = BE32(v);
        info->pixelsPerUnitY = BE32(v + 4);
        info->physicalUnit = v[8];
    }
    return 0;
}

int Scale(Reader *rd) {
    char *text = rd->scaleText;
    memset(text, 0, PNG_INPUT_SIZE + 2);  // also ends an empty text twice over
    size_t n = ReadData(rd, rd->input, PNG_INPUT_SIZE);
    if (n > PNG_INPUT_SIZE - 1) n = PNG_INPUT_SIZE - 1;
    memcpy(text, rd->input, n);
    PngInfo *info = rd->info;
    info->scaleUnit = (uint8_t)text[0];
    info->scaleWidth = strtod(text + 1, nullptr);
    size_t zero = 1 + strlen(text + 1);
    info->scaleHeight = strtod(text + zero + 1, nullptr);
    return 0;
}

// Read to the chunk's end, noting that the file carries chunks this reader does not know.
void Extra(Reader *rd) {
    if (!rd->info->extraFile) {
        rd->info->extraFile = (char *)malloc(sizeof extraName);
        if (rd->info->extraFile) memcpy(rd->info->extraFile, extraName, sizeof extraName);
    }
    SkipRest(rd);
}

int TextSink(void *reader, const uint8_t *data, uint32_t n) {
    Reader *rd = (Reader *)reader;
    rd->sinkFailure = pass_Append(&rd->rows.passes[0], data, n);
    return rd->sinkFailure;
}

int ImageSink(void *reader, const uint8_t *data, uint32_t n) {
    Reader *rd = (Reader *)reader;
    rd->sinkFailure = row_Sink(&rd->rows, data, n);
    return rd->sinkFailure;
}

uint8_t NextByte(InfInput *input);

// Readies the decompressor for a stream that starts with the n bytes at next.
void StartInflate(Reader *rd, const uint8_t *next, uint32_t n, InfSink sink) {
    InfState *s = &rd->inflate;
    s->input = InfInput{next, n, 0, NextByte, rd};
    s->sink = sink;
    s->sinkContext = rd;
    s->checkAdler = false;
    s->plainFastLoop = false;
    rd->sinkFailure = 0;
}

// The reader's code for a failure: the decompressor's header and memory failures as the PNG
// codes, the sink's own code for its refusal, any other code as it is (the decompressor's
// codes for damaged data lie apart from the PNG codes).
int InflateFailure(const Reader *rd, int code) {
    switch (code) {
    case INF_BAD_HEADER: return PNG_BAD_ZLIB;
    case INF_NO_MEMORY: return PNG_NO_MEMORY;
    case INF_OUTPUT_FULL: return rd->sinkFailure;
    default: return code;
    }
}

int Text(Reader *rd, bool compressed) {
    size_t n = ReadData(rd, rd->input, PNG_INPUT_SIZE);
    const char *bytes = (const char *)rd->input;
    size_t keyLength = 0;
    while (keyLength < n && bytes[keyLength]) keyLength++;
    int slot = -1;
    for (int i = 0; i < PNG_TEXTS && keyLength <= MAX_KEYWORD; i++)
        if (keyLength == strlen(keywords[i]) && memcmp(bytes, keywords[i], keyLength) == 0) slot = i;
    if (slot < 0) {
        Extra(rd);
        return 0;
    }
    size_t start = keyLength + 1;  // first byte after the keyword's zero byte
    if (!compressed) {
        std::string text;
        if (start < n) text.assign(bytes + start, n - start);
        while (rd->chunkLeft > 0) {
            size_t got = ReadData(rd, rd->input, PNG_INPUT_SIZE);
            if (got == 0) break;
            text.append((const char *)rd->input, got);
        }
        SetText(rd, slot, text.data(), text.size());
        return 0;
    }
    if (start >= n || rd->input[start] != 0) return PNG_BAD_FORMAT;  // method 0, deflate, only
    if (int r = pass_Open(&rd->rows.passes[0])) return r;
    StartInflate(rd, rd->input + start + 1, (uint32_t)(n - start - 1), TextSink);
    InfState *s = &rd->inflate;
    int result = zlib_Begin(s);
    bool begun = result == 0;
    if (begun) result = inf_Inflate(s);
    zlib_End(s);
    // The decompressor's own failures leave the text as far as it was flushed.
    if (result == INF_OUTPUT_FULL) return rd->sinkFailure;
    size_t length = begun ? s->total : 0;
    const PassBuffer &text = rd->rows.passes[0];
    if (length > text.length) length = text.length;
    SetText(rd, slot, (const char *)text.data, length);
    return 0;
}

int ImageData(Reader *rd) {
    PngInfo *info = rd->info;
    if (info->paletteFlag && info->paletteCount == 0) {  // no palette: decoded as grey
        info->colourFlag = 0;
        info->paletteFlag = 0;
    }
    rd->imageSeen = true;
    RowFormat format = {info->width, info->height, info->channels, info->bitDepth, info->interlace};
    RowDecoder *rows = &rd->rows;
    int result = row_Begin(rows, format);
    if (result) {
        row_End(rows);
        return result;
    }
    StartInflate(rd, nullptr, 0, ImageSink);
    InfState *s = &rd->inflate;
    result = zlib_Begin(s);
    if (result == 0) result = row_OpenPasses(rows);
    if (result == 0) result = inf_Inflate(s);
    if (result == 0) {
        uint8_t *pixels;
        result = row_Assemble(rows, &pixels);
        if (result == 0) {
            if (!rd->pixelsBorrowed) free(info->pixels);  // a later IDAT decodes the image again
            info->pixels = pixels;
            rd->pixelsBorrowed = rows->borrowed;
        }
    }
    row_End(rows);
    zlib_End(s);
    return InflateFailure(rd, result);
}

int Chunks(Reader *rd) {
    for (;;) {
        if (int r = ReadHeader(rd)) return r;
        int result = 0;
        switch (rd->chunkType) {
        case IHDR: result = Header(rd); break;
        case PLTE: result = Palette(rd); break;
        case IDAT:
            // An empty one brings no data: the stream begins in the next IDAT, if any.
            if (rd->chunkLeft > 0) result = ImageData(rd);
            break;
        case IEND: break;
        case GAMA: result = Gamma(rd); break;
        case CHRM: result = Chromaticities(rd); break;
        case PHYS: result = Physical(rd, false); break;
        case OFFS: result = Physical(rd, true); break;
        case SCAL: result = Scale(rd); break;
        case TRNS: result = Transparency(rd); break;
        case TEXT: result = Text(rd, false); break;
        case ZTXT: result = Text(rd, true); break;
        case BKGD: case HIST: case TIME: break;
        case SBIT: Extra(rd); break;
        default:
            if (rd->chunkType & 0x20) Extra(rd);  // lower-case fourth letter
            break;
        }
        if (result) return result;
        SkipRest(rd);
        if (int r = ReadCrc(rd)) return r;
        // The decompressor may have read on into the following chunks: the loop goes on from
        // the chunk it stopped in.
        if (rd->chunkType == IEND) break;
    }
    if (!rd->imageSeen) return PNG_NO_IMAGE;
    const PngInfo *info = rd->info;
    if (info->width == 0 || info->height == 0 || info->channels < 1 || info->channels > 4 ||
        (info->paletteFlag && (info->paletteCount < 1 || info->paletteCount > 256)) || !info->pixels)
        return PNG_BAD_RECORD;
    return 0;
}

// The decompressor's byte source once the current piece of image data is spent.
uint8_t NextByte(InfInput *input) {
    Reader *rd = (Reader *)input->context;
    // Zero-length IDAT chunks are legal anywhere in the run of data chunks: read on past them.
    // Each costs 12 bytes of the file, so the loop ends with the file at the latest.
    while (rd->chunkLeft == 0) {
        input->fill++;
        if (rd->chunkType == ZTXT) return FILL_TEXT_END;
        if (ReadCrc(rd)) return FILL_SHORT;
        int r = ReadHeader(rd);
        if (r == PNG_SHORT_READ) {
            rd->chunkLeft = 0;
            return FILL_SHORT;
        }
        if (r) return FILL_BAD_TYPE;
        if (rd->chunkType != IDAT) return FILL_NOT_IDAT;  // its data is then read as image data
        input->fill--;
    }
    size_t got = ReadData(rd, rd->input, PNG_INPUT_SIZE);
    if (got == 0) {
        input->fill++;
        return FILL_SHORT;
    }
    input->next = rd->input + 1;
    input->avail = (uint32_t)(got - 1);
    return rd->input[0];
}

}  // namespace

int png_ReadTo(FILE *file, PngInfo *info, PixelTarget target) {
    memset(info, 0, sizeof *info);
    // Too large for a thread's stack, and not zeroed: only the small fields need a start.
    Reader *rd = (Reader *)malloc(sizeof(Reader));
    if (!rd) return PNG_NO_MEMORY;
    rd->file = file;
    rd->info = info;
    rd->chunkType = 0;
    rd->chunkLeft = 0;
    rd->imageSeen = rd->paletteSeen = rd->pixelsBorrowed = false;
    rd->sinkFailure = 0;
    rd->rows = RowDecoder{};
    rd->rows.target = target;
    int result = Signature(rd);
    if (result == 0) result = Chunks(rd);
    row_Free(&rd->rows);
    bool borrowed = rd->pixelsBorrowed;
    free(rd);
    if (result) {
        if (borrowed) info->pixels = nullptr;
        png_FreeInfo(info);
    }
    return result;
}

int png_Read(FILE *file, PngInfo *info) { return png_ReadTo(file, info, PixelTarget{nullptr, nullptr}); }

void png_FreeInfo(PngInfo *info) {
    free(info->pixels);
    info->pixels = nullptr;
    for (char *&text : info->texts) {
        free(text);
        text = nullptr;
    }
    free(info->extraFile);
    info->extraFile = nullptr;
}
