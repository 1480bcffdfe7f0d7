// Rotozoom: its sampling against the plain per-pixel definition (support/stream_reference.h),
// exact where the definition is exact (no turn, quarter turns, zooms that are powers of two),
// tiling against clamping at the edges, numbers that make no sensible view, and the plug-in's
// requests and picture.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "streams/rotozoom_ops.h"
#include "support/stream_reference.h"
#include "support/stream_scene.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Exactly w * h bytes: a read past the end is the address sanitizer's to find.
struct Picture {
    int w, h;
    std::vector<uint8_t> pixels;
};

Picture Noise(int w, int h, uint32_t seed) {
    Picture p{w, h, std::vector<uint8_t>((size_t)w * h)};
    std::mt19937 random(seed);
    for (uint8_t &b : p.pixels) b = (uint8_t)random();
    return p;
}

// Pixel (x, y) is 4y + x: a 4 x 4 picture a reader can follow by hand.
Picture Counting4x4() {
    Picture p{4, 4, std::vector<uint8_t>(16)};
    for (int i = 0; i < 16; i++) p.pixels[i] = (uint8_t)i;
    return p;
}

RozView View(double turns, double zoom, double cx, double cy, double sx = 0, double sy = 0) {
    RozView v;
    v.turns = turns, v.zoom = zoom, v.centreX = cx, v.centreY = cy, v.shiftX = sx, v.shiftY = sy;
    return v;
}

RefRotozoom Ref(const RozView &v, int edge) {
    RefRotozoom r;
    r.turns = v.turns, r.zoom = v.zoom, r.centreX = v.centreX, r.centreY = v.centreY;
    r.shiftX = v.shiftX, r.shiftY = v.shiftY, r.clamped = edge == ROZ_CLAMPED;
    return r;
}

Picture Turn(const Picture &source, int dw, int dh, const RozView &view, int edge, RozForm form) {
    Picture out{dw, dh, std::vector<uint8_t>((size_t)dw * dh, 0)};
    EXPECT_EQ(roz_Apply(source.pixels.data(), source.w, source.h, out.pixels.data(), dw, dh, view, edge, form), 1);
    return out;
}

Picture Reference(const Picture &source, int dw, int dh, const RozView &view, int edge) {
    Picture out{dw, dh, std::vector<uint8_t>((size_t)dw * dh)};
    ref_Rotozoom(source.pixels.data(), source.w, source.h, out.pixels.data(), dw, dh, Ref(view, edge));
    return out;
}

const int EDGES[] = {ROZ_TILED, ROZ_CLAMPED};
const RozForm FORMS[] = {ROZ_FORM_PLAIN, ROZ_FORM_BEST};

struct SizedView {
    const char *why;
    int sw, sh, dw, dh;
    RozView view;
};

// Positions step in 16.16 fixed point, so a pixel whose exact position lies within a few
// thousandths of a pixel of a sample's border may take its neighbour: each pixel must be the
// definition's, or the one the definition gives a hundred-and-twenty-eighth of a pixel away,
// and such pixels must be rare. The fastest form must give the plain steps' picture exactly.
TEST(RotozoomSampling, FollowsTheDefinitionWithinItsRounding) {
    const SizedView cases[] = {
        {"a frame turned and zoomed in", 640, 480, 640, 480, View(0.1, 1.3, 320, 240, 17, 0)},
        {"odd sizes: every row ends in single pixels", 37, 23, 37, 23, View(0.37, 0.45, 18.5, 11.5, -3.25, 2.5)},
        {"power-of-two sides tile by masks", 64, 32, 64, 32, View(-0.2, 2.7, 10, 20, 5, -9)},
        {"a negative zoom turns it half round more", 50, 40, 50, 40, View(0.05, -0.8, 25, 20)},
        {"many turns", 48, 48, 48, 48, View(3.6, 1, 24, 24)},
        {"another size than the source", 50, 30, 61, 17, View(0.3, 0.9, 30.5, 8.5)},
        {"zoomed far out: each row crosses the picture many times", 33, 17, 100, 10, View(0.01, 0.07, 50, 5)},
        {"the centre far away", 40, 40, 40, 40, View(0.13, 1, 20, 20, 1e5, -7e4)},
        {"steps of thousands of pixels: clamped rows leave 32 bits", 64, 64, 64, 64, View(0.2, 1e-4, 32, 32)},
        {"sides past the lanes' limit", 16500, 3, 200, 3, View(0.02, 0.5, 100, 1.5, 8000, 0)},
    };
    for (const SizedView &c : cases) {
        Picture source = Noise(c.sw, c.sh, 7);
        for (int edge : EDGES) {
            SCOPED_TRACE(std::string(c.why) + (edge == ROZ_TILED ? ", tiled" : ", clamped"));
            Picture plain = Turn(source, c.dw, c.dh, c.view, edge, ROZ_FORM_PLAIN);
            Picture best = Turn(source, c.dw, c.dh, c.view, edge, ROZ_FORM_BEST);
            EXPECT_EQ(best.pixels, plain.pixels);
            RefRotozoom r = Ref(c.view, edge);
            const double a = 2 * 3.141592653589793 * r.turns, co = std::cos(a), si = std::sin(a);
            const double near = 1.0 / 128;
            int rounded = 0, wrong = 0;
            for (int y = 0; y < c.dh; y++)
                for (int x = 0; x < c.dw; x++) {
                    uint8_t got = plain.pixels[(size_t)y * c.dw + x];
                    auto at = [&](double nu, double nv) {
                        return source.pixels[ref_RotozoomOffset(r, co, si, c.sw, c.sh, x, y, nu, nv)];
                    };
                    if (got == at(0, 0)) continue;
                    bool neighbour = false;
                    for (double nu : {-near, 0.0, near})
                        for (double nv : {-near, 0.0, near}) neighbour = neighbour || got == at(nu, nv);
                    (neighbour ? rounded : wrong)++;
                }
            EXPECT_EQ(wrong, 0);
            EXPECT_LE(rounded, c.dw * c.dh / 100 + 1);
        }
    }
}

TEST(RotozoomSampling, ExactWhereTheDefinitionIsExact) {
    const SizedView cases[] = {
        {"no turn", 640, 480, 640, 480, View(0, 1, 320, 240)},
        {"whole turns", 37, 23, 37, 23, View(-2, 1, 5, 7)},
        {"a quarter turn of a frame", 640, 480, 640, 480, View(0.25, 1, 320, 240)},
        {"a half turn", 640, 480, 640, 480, View(0.5, 1, 320, 240, 3, -4)},
        {"three quarters, about a pixel's corner off the middle", 37, 23, 37, 23, View(0.75, 1, 10, 4)},
        {"a quarter back, about the middle of odd sides", 37, 23, 37, 23, View(-0.25, 1, 18.5, 11.5)},
        {"twice as large", 64, 48, 64, 48, View(0, 2, 32, 24)},
        {"twice as large, a quarter turn", 640, 480, 640, 480, View(0.25, 2, 320, 240)},
        {"a negative zoom of 4", 50, 30, 50, 30, View(0.5, -4, 25, 15, 7, 7)},
        {"whole shifts", 30, 20, 30, 20, View(0, 1, 15, 10, 41, -27)},
    };
    for (const SizedView &c : cases) {
        Picture source = Noise(c.sw, c.sh, 11);
        for (int edge : EDGES)
            for (RozForm form : FORMS) {
                SCOPED_TRACE(std::string(c.why) + (edge == ROZ_TILED ? ", tiled" : ", clamped") +
                             (form == ROZ_FORM_PLAIN ? ", plain" : ", best"));
                EXPECT_EQ(Turn(source, c.dw, c.dh, c.view, edge, form).pixels,
                          Reference(source, c.dw, c.dh, c.view, edge).pixels);
            }
    }
    // No turn, zoom 1 and no shift is the picture itself.
    Picture frame = Noise(640, 480, 3);
    for (int edge : EDGES)
        EXPECT_EQ(Turn(frame, 640, 480, View(0, 1, 320, 240), edge, ROZ_FORM_BEST).pixels, frame.pixels);
}

// Worked by hand on the 4 x 4 picture 4y + x, turned about its middle (2, 2): its top row
// becomes the right column after a quarter turn (clockwise), the picture reads backwards after a
// half turn, and its top row becomes the left column, upward, after three quarters.
TEST(RotozoomSampling, QuarterTurnsByHand) {
    struct Case {
        double turns;
        uint8_t expect[16];
    } cases[] = {
        {0.25, {12, 8, 4, 0, 13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3}},
        {0.5, {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {0.75, {3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12}},
        {-0.25, {3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12}},
        {5.25, {12, 8, 4, 0, 13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3}},
    };
    Picture source = Counting4x4();
    for (const Case &c : cases)
        for (int edge : EDGES)
            for (RozForm form : FORMS)
                EXPECT_EQ(Turn(source, 4, 4, View(c.turns, 1, 2, 2), edge, form).pixels,
                          std::vector<uint8_t>(c.expect, c.expect + 16))
                    << c.turns << " turns, edge " << edge;
}

// Worked by hand on the 4 x 4 picture 4y + x. At zoom 0.5 about (2, 2), column X reads column
// 2X - 1: -1, 1, 3, 5, which are 3, 1, 3, 1 tiled and 0, 1, 3, 3 clamped (rows alike). A shift
// by one pixel reads one column on: past the edge, the other side (tiled) or the edge (clamped).
TEST(RotozoomSampling, TiledOrClampedBeyondTheEdges) {
    struct Case {
        const char *why;
        RozView view;
        int edge;
        uint8_t expect[16];
    } cases[] = {
        {"half size, tiled", View(0, 0.5, 2, 2), ROZ_TILED, {15, 13, 15, 13, 7, 5, 7, 5, 15, 13, 15, 13, 7, 5, 7, 5}},
        {"half size, clamped", View(0, 0.5, 2, 2), ROZ_CLAMPED,
         {0, 1, 3, 3, 4, 5, 7, 7, 12, 13, 15, 15, 12, 13, 15, 15}},
        {"dx=1, tiled", View(0, 1, 2, 2, 1, 0), ROZ_TILED, {1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12}},
        {"dx=1, clamped", View(0, 1, 2, 2, 1, 0), ROZ_CLAMPED, {1, 2, 3, 3, 5, 6, 7, 7, 9, 10, 11, 11, 13, 14, 15, 15}},
        {"dy=-1, tiled", View(0, 1, 2, 2, 0, -1), ROZ_TILED, {12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"dy=-1, clamped", View(0, 1, 2, 2, 0, -1), ROZ_CLAMPED, {0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"dx=-9, tiled: two widths and one", View(0, 1, 2, 2, -9, 0), ROZ_TILED,
         {3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14}},
        {"dx=-9, clamped", View(0, 1, 2, 2, -9, 0), ROZ_CLAMPED, {0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12}},
    };
    Picture source = Counting4x4();
    for (const Case &c : cases)
        for (RozForm form : FORMS)
            EXPECT_EQ(Turn(source, 4, 4, c.view, c.edge, form).pixels, std::vector<uint8_t>(c.expect, c.expect + 16))
                << c.why;
}

// Every number a script can give, in every field: each destination pixel is written, with one
// of the source's pixels (all of them 100 to 150), and nothing outside the source is read.
TEST(RotozoomSampling, NumbersThatMakeNoViewReadOnlyTheSource) {
    const double hostile[] = {NaN, Inf, -Inf, 1e30, -1e30, 1e-30, 0.0, -0.0, 3e9, -3e9};
    std::vector<RozView> views;
    for (double h : hostile)
        for (int field = 0; field < 6; field++) {
            RozView v = View(0.1, 1.3, 20, 10, 3, 4);
            double *fields[] = {&v.turns, &v.zoom, &v.centreX, &v.centreY, &v.shiftX, &v.shiftY};
            *fields[field] = h;
            views.push_back(v);
        }
    views.push_back(View(NaN, NaN, NaN, NaN, NaN, NaN));
    views.push_back(View(Inf, 0, -Inf, Inf, Inf, -Inf));
    const int sizes[][4] = {{45, 30, 40, 20}, {16, 16, 35, 9}, {3, 1, 33, 2}};
    for (const auto &size : sizes) {
        Picture source{size[0], size[1], std::vector<uint8_t>((size_t)size[0] * size[1])};
        for (size_t i = 0; i < source.pixels.size(); i++) source.pixels[i] = (uint8_t)(100 + i % 51);
        for (const RozView &v : views)
            for (int edge : EDGES)
                for (RozForm form : FORMS) {
                    Picture out = Turn(source, size[2], size[3], v, edge, form);
                    for (uint8_t p : out.pixels)
                        ASSERT_TRUE(p >= 100 && p <= 150) << "turns " << v.turns << " zoom " << v.zoom << " centre "
                                                          << v.centreX << "," << v.centreY << " shift " << v.shiftX
                                                          << "," << v.shiftY << " edge " << edge;
                }
    }
}

TEST(RotozoomSampling, EmptyPicturesAndUnknownEdges) {
    std::vector<uint8_t> out(12, 7);
    EXPECT_EQ(roz_Apply(nullptr, 0, 0, out.data(), 4, 3, View(0.1, 1, 2, 1), ROZ_TILED), 1);
    EXPECT_EQ(out, std::vector<uint8_t>(12, 0)) << "no source: 0s";
    uint8_t one = 9;
    EXPECT_EQ(roz_Apply(&one, 1, 0, out.data(), 4, 3, View(0.1, 1, 2, 1), ROZ_CLAMPED), 1);
    EXPECT_EQ(roz_Apply(&one, 1, 1, out.data(), 0, 3, View(0.1, 1, 2, 1), ROZ_CLAMPED), 1) << "nothing to draw";
    EXPECT_EQ(roz_Apply(&one, 1, 1, out.data(), 4, -3, View(0.1, 1, 2, 1), ROZ_CLAMPED), 1);
    for (int edge : {-1, 2, 99}) EXPECT_EQ(roz_Apply(&one, 1, 1, out.data(), 4, 3, View(0, 1, 2, 1), edge), 0) << edge;
}

// The plug-in in a scene.
class RotozoomStream : public StreamScene {
protected:
    RequestLog log;
    static std::vector<uint8_t> Pixels(const IndexedImage *image) {
        return std::vector<uint8_t>(image->pixels, image->pixels + (size_t)image->width * image->height);
    }
};

TEST_F(RotozoomStream, AsksInAtItsSizeThenEdgeAndTheValues) {
    Build({"in = constant();", "e = constant();", "a = constant();", "z = constant();", "x = constant();",
           "y = constant();", "dx = constant();", "dy = constant();",
           "out = rotozoom(in=in,angle=a,zoom=z,x=x,y=y,dx=dx,dy=dy,edge=e);"});
    Stand("in", new ProbeStream(&log, "in", 1));
    Stand("e", new ProbeValue(&log, "edge", 1));
    Stand("a", new ProbeValue(&log, "angle", 0.25f));
    Stand("z", new ProbeValue(&log, "zoom", 1));
    Stand("x", new ProbeValue(&log, "x", 3));
    Stand("y", new ProbeValue(&log, "y", 2));
    Stand("dx", new ProbeValue(&log, "dx", 0));
    Stand("dy", new ProbeValue(&log, "dy", 0));
    PlugIn *out = Get("out");
    log.clear();
    IndexedImage *image = out->GetStream(6, 5);
    EXPECT_EQ(log, (RequestLog{"in 6x5", "edge", "angle", "zoom", "x", "y", "dx", "dy"}));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 6);
    EXPECT_EQ(image->height, 5);
}

// Without values it is a copy of in's picture about its middle, in a picture of its own that
// is kept from frame to frame; in's picture is only read.
TEST_F(RotozoomStream, APictureOfItsOwnAboutTheMiddle) {
    Build({"in = constant();", "out = rotozoom(in=in);", "half = rotozoom(in=in,angle=0.5);",
           "placed = rotozoom(in=in,angle=0.5,x=3,y=2.5);"});
    ProbeStream *in = Stand("in", new ProbeStream(&log, "in", 0));
    IndexedImage *source = in->GetStream(6, 5);
    for (int i = 0; i < 30; i++) source->pixels[i] = (uint8_t)(i + 1);
    std::vector<uint8_t> before = Pixels(source);
    IndexedImage *copy = Get("out")->GetStream(6, 5);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(Pixels(copy), before);
    IndexedImage *half = Get("half")->GetStream(6, 5);
    IndexedImage *placed = Get("placed")->GetStream(6, 5);
    EXPECT_EQ(Pixels(half), std::vector<uint8_t>(before.rbegin(), before.rend())) << "a half turn reads backwards";
    EXPECT_EQ(Pixels(half), Pixels(placed)) << "about the middle when x and y are absent";
    EXPECT_EQ(Pixels(source), before) << "in's picture is not changed";
    EXPECT_EQ(Get("out")->GetStream(6, 5), copy) << "the same picture next frame";
    IndexedImage *other = Get("out")->GetStream(8, 3);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->width, 8);
    EXPECT_EQ(other->height, 3);
    EXPECT_EQ(Get("out")->GetStream(-1, 4), nullptr) << "no picture of a negative size";
    EXPECT_NE(Get("out")->GetStream(0, 4), nullptr);
}

// A window over the rotozoom that the rotozoom reads hands its own picture back as in's: the
// inner request draws it, the window pastes into it, and it is not then read while written.
TEST_F(RotozoomStream, ItsOwnPictureBackThroughAWindowIsLeftAsPasted) {
    Build({"c = constant();", "r = rotozoom(in=w,angle=0.25);", "w = window(in=r,win=c,x=0,y=0,w=2,h=2);"});
    Stand("c", new ProbeStream(&log, "c", 9));
    IndexedImage *image = Get("r")->GetStream(4, 4);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(image), (std::vector<uint8_t>{9, 9, 0, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(RotozoomStream, AnEdgeOutsideTheChoicesEndsTheProgram) {
    for (const char *edge : {"-1", "2", "[1/0]"}) {
        Build({std::string("out = rotozoom(edge=") + edge + ");"});
        EXPECT_EQ(ExpectExit([&] { Get("out")->GetStream(4, 4); }), "\n\n-> Error: unknown edge request !\n") << edge;
        lst_Free(list);
        list = nullptr;
    }
}

}  // namespace
