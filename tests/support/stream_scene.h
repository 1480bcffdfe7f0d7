// Scenes for stream tests: statements split from text into a list, probes that stand in for
// inputs and log every request, a display stand-in, PNG pictures made with libpng, and script
// and plug-in errors turned into exceptions that carry the exit code.
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/image.h"
#include "base/state.h"
#include "graph/entry.h"
#include "graph/factory.h"
#include "graph/plugin.h"
#include "platform/process.h"
#include "support/fixtures.h"
#include "video/screen.h"

struct ExitCalled {
    int code;
};

inline void sfx_ThrowOnExit(int code) { throw ExitCalled{code}; }

typedef std::vector<std::string> RequestLog;

// A stream input that logs "name WxH" and returns its own image of the requested size (or
// of a fixed size), filled with fill when made and kept from request to request.
class ProbeStream : public Stream {
public:
    RequestLog *log;
    std::string name;
    int fixedWidth, fixedHeight;
    uint8_t fill;
    IndexedImage *image = nullptr;
    ProbeStream(RequestLog *log, std::string name, uint8_t fill, int fixedWidth = 0, int fixedHeight = 0)
        : Stream(nullptr, nullptr), log(log), name(std::move(name)), fixedWidth(fixedWidth),
          fixedHeight(fixedHeight), fill(fill) {}
    ~ProbeStream() override { img_Destroy(image); }
    IndexedImage *GetStream(int w, int h) override {
        if (log) log->push_back(name + " " + std::to_string(w) + "x" + std::to_string(h));
        if (fixedWidth) w = fixedWidth, h = fixedHeight;
        if (!image || image->width != w || image->height != h) {
            img_Destroy(image);
            image = img_Create(w, h);
            if (image) memset(image->pixels, fill, (size_t)w * h);
        }
        return image;
    }
};

// A value input that logs its name and answers value.
class ProbeValue : public Value {
public:
    RequestLog *log;
    std::string name;
    float value;
    ProbeValue(RequestLog *log, std::string name, float value)
        : Value(nullptr, nullptr), log(log), name(std::move(name)), value(value) {}
    float GetValue() override {
        if (log) log->push_back(name);
        return value;
    }
};

// Display stand-in: records palette writes and screen copies.
class RecordingSink : public GfxSink {
public:
    struct CopyCall {
        const IndexedImage *image;
        int x, y, width, height;
    };
    std::vector<std::vector<uint8_t>> palettes;
    std::vector<CopyCall> copies;
    void WritePalette(const uint8_t *rgb) override { palettes.emplace_back(rgb, rgb + 768); }
    void Copy(const IndexedImage *image, int x, int y, int width, int height) override {
        copies.push_back({image, x, y, width, height});
    }
};

class StreamScene : public ::testing::Test {
protected:
    PlugInEntry *list = nullptr;

    void SetUp() override {
        sys_SetExitHook(sfx_ThrowOnExit);
        memset(keyHit, 0, sizeof keyHit);
        fadeLevel = 0;
    }
    void TearDown() override {
        lst_Free(list);
        list = nullptr;
        sys_SetExitHook(nullptr);
        gfx_SetSink(nullptr);
        memset(keyHit, 0, sizeof keyHit);
        fadeLevel = 0;
    }

    // Statements as written in a script, e.g. "out = mixer(op=3,in=a);", read in order.
    void Build(const std::vector<std::string> &statements) {
        for (const std::string &s : statements) {
            std::vector<char> text(s.begin(), s.end());
            text.push_back('\0');
            list = lst_Split(new PlugInEntry, text.data(), list);
        }
        lst_SetRoot(list, list);
    }

    PlugInEntry *Entry(const char *label) {
        for (PlugInEntry *e = list; e; e = e->next)
            if (strcmp(e->label, label) == 0) return e;
        return nullptr;
    }

    // Makes the statement labelled label (written "label = constant();") answer with plugin.
    template <class P>
    P *Stand(const char *label, P *plugin) {
        PlugInEntry *e = Entry(label);
        EXPECT_NE(e, nullptr) << label;
        EXPECT_EQ(e->binding, 2) << label;
        delete e->instance;
        e->instance = plugin;
        return plugin;
    }

    PlugIn *Get(const char *label) { return plg_Get(list, label); }

    // Runs f, which must end the program; returns what it printed. The exit code must be code.
    std::string ExpectExit(const std::function<void()> &f, int code = 1) {
        testing::internal::CaptureStdout();
        try {
            f();
        } catch (const ExitCalled &e) {
            EXPECT_EQ(e.code, code);
            return testing::internal::GetCapturedStdout();
        }
        testing::internal::GetCapturedStdout();
        ADD_FAILURE() << "the program did not end";
        return "";
    }
};

// An 8-bit PNG of the given colour type (PNG_COLOR_TYPE_PALETTE, _GRAY or _RGB) and pixels.
inline Bytes sfx_Png(int width, int height, int colorType, const std::vector<uint8_t> &pixels) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out,
                     [](png_structp p, png_bytep data, png_size_t n) {
                         Bytes *o = (Bytes *)png_get_io_ptr(p);
                         o->insert(o->end(), data, data + n);
                     },
                     nullptr);
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; i++) palette[i].red = palette[i].green = palette[i].blue = (png_byte)i;
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    int channels = colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    for (int y = 0; y < height; y++)
        png_write_row(png, (png_bytep)pixels.data() + (size_t)y * width * channels);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}
