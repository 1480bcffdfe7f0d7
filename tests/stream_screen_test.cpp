// Screen and Texture: what the Screen shows and where, the palette it writes under a fade,
// its palette errors, and the Texture's rescaling.
#include <gtest/gtest.h>

#include "streams/texture.h"
#include "support/stream_scene.h"

namespace {

Bytes PaletteBytes() {
    Bytes p(768);
    for (int i = 0; i < 768; i++) p[i] = (uint8_t)(i % 64);
    return p;
}

class ScreenStream : public StreamScene {
protected:
    TempDir dir;
    RecordingSink sink;
    RequestLog log;
    void SetUp() override {
        StreamScene::SetUp();
        fx_OpenArchive(dir / "test.dat",
                       {{"pal", PaletteBytes()},
                        {"pic.png", sfx_Png(4, 2, PNG_COLOR_TYPE_PALETTE, {1, 2, 3, 4, 5, 6, 7, 8})},
                        {"short", Bytes(100)}});  // last: the archive ends inside it
        gfx_SetSink(&sink);
    }
};

TEST_F(ScreenStream, ShowsTheRenderedImageAtItsPosition) {
    struct { const char *why; const char *params; int x, y, w, h; } cases[] = {
        {"render size shown by default", "xres=64,yres=48", 0, 0, 64, 48},
        {"position applied", "xres=64,yres=48,x=10,y=20", 10, 20, 64, 48},
        {"show size of its own", "xres=64,yres=48,w=32,h=16,x=-3", -3, 0, 32, 16},
        {"default render size", "", 0, 0, 320, 240},
    };
    for (auto &c : cases) {
        Build({"src = constant();", std::string("out = screen(pal=pal,in=src,") + c.params + ");"});
        ProbeStream *src = Stand("src", new ProbeStream(&log, "src", 1));
        PlugIn *screen = Get("out");
        sink.copies.clear();
        log.clear();
        EXPECT_EQ(screen->GetStream(256, 256), nullptr);
        ASSERT_EQ(sink.copies.size(), 1u) << c.why;
        auto &copy = sink.copies[0];
        EXPECT_EQ(copy.image, src->image) << c.why;
        EXPECT_EQ(copy.x, c.x) << c.why;
        EXPECT_EQ(copy.y, c.y) << c.why;
        EXPECT_EQ(copy.width, c.w) << c.why;
        EXPECT_EQ(copy.height, c.h) << c.why;
        EXPECT_EQ(log.size(), 1u);
        EXPECT_EQ(src->image->width, c.w == 32 || c.w == 64 ? 64 : 320) << c.why;
        lst_Free(list);
        list = nullptr;
    }
}

TEST_F(ScreenStream, WidthZeroOnlyPullsTheInput) {
    Build({"src = constant();", "out = screen(pal=pal,in=src,xres=8,yres=8);"});
    Stand("src", new ProbeStream(&log, "src", 1));
    PlugIn *screen = Get("out");
    sink.copies.clear();
    sink.palettes.clear();
    EXPECT_EQ(screen->GetStream(0, 0), nullptr);
    EXPECT_EQ(log, (RequestLog{"src 8x8"}));
    EXPECT_TRUE(sink.copies.empty());
    EXPECT_TRUE(sink.palettes.empty());
}

TEST_F(ScreenStream, PaletteIsWrittenOnlyDuringAFade) {
    Build({"out = screen(pal=pal,xres=8,yres=8);"});
    PlugIn *screen = Get("out");
    ASSERT_EQ(sink.palettes.size(), 1u);  // loading made it the display palette
    EXPECT_EQ(sink.palettes[0], PaletteBytes());
    screen->GetStream(256, 256);
    EXPECT_EQ(sink.palettes.size(), 1u);
    fadeLevel = -20;
    screen->GetStream(256, 256);
    ASSERT_EQ(sink.palettes.size(), 2u);
    for (int i = 0; i < 768; i++) EXPECT_EQ(sink.palettes[1][i], std::max(0, i % 64 - 20)) << i;
}

TEST_F(ScreenStream, PaletteErrorsEndTheBuild) {
    struct { const char *statement; const char *message; } cases[] = {
        {"out = screen(xres=8);", "-> Error: screen without palette (pal=) !\n"},
        {"out = screen(pal=nope);", "-> Error: palette 'nope' not found !\n"},
        {"out = screen(pal=short);", "-> Error: palette 'short' not found !\n"},
    };
    for (auto &c : cases) {
        Build({c.statement});
        EXPECT_EQ(ExpectExit([&] { Get("out"); }), c.message);
        lst_Free(list);
        list = nullptr;
    }
}

TEST_F(ScreenStream, TextureRescalesTheHeldPicture) {
    Build({"out = texture(in=pic.png);"});
    PlugIn *texture = Get("out");
    IndexedImage *own = texture->GetStream(4, 2);
    EXPECT_EQ(std::vector<uint8_t>(own->pixels, own->pixels + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(texture->GetStream(4, 2), own);
    IndexedImage *wide = texture->GetStream(8, 2);
    EXPECT_EQ(std::vector<uint8_t>(wide->pixels, wide->pixels + 16),
              (std::vector<uint8_t>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8}));
    // Shrinking and growing again works from the shrunk picture: detail is lost.
    texture->GetStream(2, 1);
    IndexedImage *back = texture->GetStream(4, 2);
    EXPECT_EQ(std::vector<uint8_t>(back->pixels, back->pixels + 8), (std::vector<uint8_t>{1, 1, 3, 3, 1, 1, 3, 3}));
}

TEST_F(ScreenStream, MissingTextureEndsTheBuild) {
    Build({"out = texture(in=nope.png);"});
    EXPECT_EQ(ExpectExit([&] { Get("out"); }), "-> Error: texture 'nope.png' not found !\n");
}

}  // namespace
