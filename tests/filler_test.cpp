// The polygon filler on a 640 x 480 target: exact texels, the border it never writes, span
// lengths around the 16-pixel run, transparency and shade, clipping and rejection, and a slow
// reference filler (one divide per pixel) for perspective spans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "intro3d/filler.h"

namespace {

// Draws triangles through the polygon filler into a 640 x 480 byte frame and compares the pixels
// with what the geometry predicts. SetUp binds the frame, a plain focal-length projection and the
// camera planes to the filler; Fill turns three screen points back into camera-space vertices,
// links them and fills one polygon. Flat cases use the mapping of Corner, so their texels follow
// from simple arithmetic, while tilted ones are compared with a Reference built from the same
// points. Loops over cases refill the frame and set the target before each draw, since leftover
// pixels would count for the next case.
const uint8_t kSentinel = 255;  // no texel of the test texture has this value

struct ScreenPoint {
    double sx, sy, z;  // where the vertex projects, and its depth
    float u, v;
};

// The filler is handed pointers to these buffers, planes and vertices, so they are members that
// live as long as the test rather than locals of SetUp or Fill.
class R3dFillerTest : public ::testing::Test {
protected:
    std::vector<uint8_t> frame;
    std::vector<uint8_t> texture;
    Mat4 screen{};
    ClipPlane planes[4];
    ClipVertex vertices[3];
    PolyNode nodes[3];
    Filler filler = {};

    void SetUp() override {
        frame.assign(640 * 480, kSentinel);
        texture.resize(256 * 256);
        // Values run from 1 to 254: 0 would be skipped as transparent and 255 would look like an
        // untouched pixel, and either would upset Written and the exact comparisons.
        for (int r = 0; r < 256; r++)
            for (int c = 0; c < 256; c++) texture[r * 256 + c] = (uint8_t)((r * 7 + c * 13) % 254 + 1);
        // Object space is camera space: X and Y scaled by the focal length, Z the depth.
        screen.m[0][0] = screen.m[1][1] = FIL_FOCAL;
        screen.m[2][2] = screen.m[3][3] = 1;
        // The planes must be filled in before fil_SetView receives them.
        fil_CameraPlanes(planes);
        fil_SetTarget(&filler, frame.data());
        fil_SetView(&filler, &screen, planes);
    }
    // Inverts the projection, so a test can name the pixel position it wants. X is mirrored: sx =
    // 320 - x * FIL_FOCAL / z, while sy = 240 + y * FIL_FOCAL / z. At z = FIL_FOCAL, sx = 420
    // gives x = -100.
    static void Place(ClipVertex *v, const ScreenPoint &p) {
        *v = ClipVertex{};
        v->x = (float)((320 - p.sx) * p.z / FIL_FOCAL);
        v->y = (float)((p.sy - 240) * p.z / FIL_FOCAL);
        v->z = (float)p.z;
        v->u = p.u;
        v->v = p.v;
    }
    // Rebuilds all three vertices and their links on each call, so nothing from an earlier polygon
    // carries over. The list is open, ending in null after the third node, and a null tex selects
    // the fixture's texture.
    int Fill(const ScreenPoint &a, const ScreenPoint &b, const ScreenPoint &c, uint8_t shade = 0,
             const uint8_t *tex = nullptr) {
        const ScreenPoint *p[3] = {&a, &b, &c};
        for (int i = 0; i < 3; i++) {
            Place(&vertices[i], *p[i]);
            nodes[i].vertex = &vertices[i];
            nodes[i].next = i < 2 ? &nodes[i + 1] : nullptr;
        }
        return r3d_FillPolygon(&filler, nodes, tex ? tex : texture.data(), shade);
    }
    uint8_t At(int x, int y) const { return frame[y * 640 + x]; }
    // Both coordinates wrap at 256, so column 300, reached at the right end of the flat triangle's
    // first row, reads column 44.
    uint8_t Texel(int col, int row) const { return texture[(row & 255) * 256 + (col & 255)]; }
    // Counts pixels that differ from the sentinel, so it is exact only while no texel comes out as
    // 255.
    int Written() const {
        int n = 0;
        for (uint8_t p : frame) n += p != kSentinel;
        return n;
    }
};

// A right triangle parallel to the screen, its mapping laid so that pixel (x, y) shows texel
// (x - 100, y - 50): left edge at x = 100.5, top at y = 50.5, hypotenuse x + y = 451.
ScreenPoint Corner(double sx, double sy) {
    // The offsets 99.5 and 49.5 put each pixel half a texel past a whole number, far from where
    // rounding could pick a neighbour: x = 101 gives u * 255 = 1.5, which truncates to column 1.
    // The equal depths keep the mapping linear across the screen.
    return ScreenPoint{sx, sy, 576, (float)((sx - 99.5) / 255), (float)((sy - 49.5) / 255)};
}

TEST_F(R3dFillerTest, FlatTriangleDrawsExactTexels) {
    ASSERT_EQ(Fill(Corner(100.5, 50.5), Corner(400.5, 50.5), Corner(100.5, 350.5)), FIL_DRAWN);
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {
        {101, 51, true},  {150, 100, true},  {399, 52, true},
        {102, 348, true}, {250, 200, true},  {100, 51, false},  // left of the left edge
        {101, 50, false},                                       // above the top
        {400, 51, true},  {401, 51, false},  // the last pixel of the first row is x = 451 - 51
        {101, 350, true}, {101, 351, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        if (c.inside)
            EXPECT_EQ(At(c.x, c.y), Texel(c.x - 100, c.y - 50));
        else
            EXPECT_EQ(At(c.x, c.y), kSentinel);
    }
    // Each row y from 51 to 350 covers x = 101 ... 451 - y.
    int expected = 0;
    // Row 51 has 300 pixels and row 350 has one, 45150 in all. A stray pixel anywhere in the frame
    // breaks the total even if no listed case looks there.
    for (int y = 51; y <= 350; y++) expected += 451 - y - 100;
    EXPECT_EQ(Written(), expected);
}

// The triangle loses one pixel per row, so one fill holds every length from 300 down to 1. Length
// 17 is row 334, x = 101 to 117: one full run and a single pixel more.
TEST_F(R3dFillerTest, SpansAroundOneRun) {
    ASSERT_EQ(Fill(Corner(100.5, 50.5), Corner(400.5, 50.5), Corner(100.5, 350.5)), FIL_DRAWN);
    struct Case {
        int length;
    } cases[] = {{1}, {15}, {16}, {17}, {31}, {32}, {33}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        int y = 351 - c.length;  // row y spans 351 - y pixels
        for (int x = 101; x < 101 + c.length; x++) ASSERT_EQ(At(x, y), Texel(x - 100, y - 50)) << x;
        EXPECT_EQ(At(100, y), kSentinel);
        EXPECT_EQ(At(101 + c.length, y), kSentinel);
    }
}

TEST_F(R3dFillerTest, ShadeAndTransparency) {
    std::vector<uint8_t> tex(256 * 256);
    // Columns repeat in fours as 250, 0, 10, 0, so transparent and opaque texels alternate within
    // a run.
    for (int r = 0; r < 256; r++)
        for (int c = 0; c < 256; c++) tex[r * 256 + c] = (c & 1) ? 0 : (c & 2) ? 10 : 250;
    struct Case {
        uint8_t shade;
        // Shade is subtracted and stops at 0: 250 - 192 = 58, but 10 - 192 gives 0. A texel
        // darkened to 0 is still written; only one that is 0 in the texture leaves the frame
        // alone.
        uint8_t ten, high;  // what texels 10 and 250 become
    } cases[] = {{0, 10, 250}, {5, 5, 245}, {10, 0, 240}, {192, 0, 58}, {255, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.shade);
        frame.assign(640 * 480, kSentinel);
        fil_SetTarget(&filler, frame.data());
        ASSERT_EQ(Fill(Corner(100.5, 50.5), Corner(400.5, 50.5), Corner(100.5, 350.5), c.shade, tex.data()),
                  FIL_DRAWN);
        for (int x = 101; x < 140; x++) {
            int col = x - 100;
            uint8_t expect = (col & 1) ? kSentinel : (col & 2) ? c.ten : c.high;
            EXPECT_EQ(At(x, 60), expect) << x;
        }
    }
}

TEST_F(R3dFillerTest, BorderIsNeverWritten) {
    // Two triangles far larger than the view, at an angle, clipped by all four planes.
    ScreenPoint a{-3000, -2000, 400, 0.1f, 0.1f}, b{4000, -2500, 900, 0.9f, 0.1f};
    ScreenPoint c{3500, 3000, 1500, 0.9f, 0.9f}, d{-2500, 2800, 700, 0.1f, 0.9f};
    // One opaque value everywhere, so a gap in the count can only come from coverage, not from a
    // transparent texel.
    std::vector<uint8_t> solid(256 * 256, 200);
    ASSERT_EQ(Fill(a, b, c, 0, solid.data()), FIL_DRAWN);
    ASSERT_EQ(Fill(a, c, d, 0, solid.data()), FIL_DRAWN);
    for (int x = 0; x < 640; x++) {
        EXPECT_EQ(At(x, 0), kSentinel) << x;
        EXPECT_EQ(At(x, 479), kSentinel) << x;
    }
    for (int y = 0; y < 480; y++) {
        EXPECT_EQ(At(0, y), kSentinel) << y;
        EXPECT_EQ(At(639, y), kSentinel) << y;
    }
    // Everything inside the border is covered exactly once by the pair.
    EXPECT_EQ(Written(), 638 * 478);
}

TEST_F(R3dFillerTest, RejectionAndClipping) {
    struct Case {
        const char *why;
        ScreenPoint a, b, c;
        // The result and the pixel count are separate: a triangle whose edges fall between x =
        // 100.2 and 100.8 has rows to draw, hence FIL_DRAWN, yet contains no whole column and
        // writes nothing.
        int result;
        int written;  // -1: some
    } cases[] = {
        {"all three left of plane 0",
         {-50, 100, 300, 0, 0},
         {-10, 100, 300, 0, 0},
         {-30, 900, 300, 0, 0},
         FIL_REJECTED,
         0},
        {"all three left of plane 0, straddling planes 2 and 3",
         {-50, -100, 300, 0, 0},
         {-10, 100, 300, 0, 0},
         {-30, 900, 300, 0, 0},
         FIL_REJECTED,
         0},
        {"behind the eye",
         {100, 100, -300, 0, 0},
         {200, 100, -300, 0, 0},
         {100, 200, -300, 0, 0},
         FIL_REJECTED,
         0},
        {"crossing plane 0 is clipped",
         {-100, 100, 300, 0.1f, 0.1f},
         {200, 100, 300, 0.5f, 0.1f},
         {-100, 300, 300, 0.1f, 0.5f},
         FIL_DRAWN,
         -1},
        {"no area: collinear",
         {100, 100, 300, 0, 0},
         {200, 200, 300, 0, 0},
         {300, 300, 300, 0, 0},
         FIL_REJECTED,
         0},
        {"edge-on: a line",
         {100, 100, 300, 0, 0},
         {200, 100, 300, 0, 0},
         {150, 100, 300, 0, 0},
         FIL_REJECTED,
         0},
        {"between two scanlines",
         {100, 100.2, 300, 0, 0},
         {200, 100.8, 300, 0, 0},
         {150, 100.5, 300, 0, 0},
         FIL_REJECTED,
         0},
        {"left and right edge in one column",
         {100.2, 100, 300, 0, 0},
         {100.8, 150, 300, 0, 0},
         {100.5, 200, 300, 0, 0},
         FIL_DRAWN,
         0},
        {"a vertex exactly on plane 0 is inside",
         {0.1, 100, 300, 0.1f, 0.1f},
         {200, 100, 300, 0.5f, 0.1f},
         {100, 300, 300, 0.1f, 0.5f},
         FIL_DRAWN,
         -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        frame.assign(640 * 480, kSentinel);
        fil_SetTarget(&filler, frame.data());
        EXPECT_EQ(Fill(c.a, c.b, c.c), c.result);
        if (c.written >= 0) {
            EXPECT_EQ(Written(), c.written);
        } else {
            EXPECT_GT(Written(), 0);
        }
        for (int y = 0; y < 480; y++) EXPECT_EQ(At(0, y), kSentinel);
    }
}

// One divide per pixel, in double precision, over the exact edge crossings of each scanline.
struct Reference {
    double sx[3], sy[3], w[3], U[3], V[3];
    double dx[3], dy[3], at0[3];  // gradients of U, V, w
    // Tells whether a pixel belongs to the triangle by crossing its row with the edges. Rows run
    // from ceil(top) to ceil(bottom) - 1 and columns from floor(xl) + 1 to floor(xr), so a
    // whole-numbered left crossing is left out and a right one kept. nearEdge reports a crossing
    // within 0.01 of a whole column, where rounding may move the edge by a pixel.
    bool covered(int px, int py, bool *nearEdge) const {
        double xl = 1e9, xr = -1e9;
        for (int i = 0; i < 3; i++) {
            int j = (i + 1) % 3;
            double y0 = sy[i], y1 = sy[j];
            // A horizontal edge would divide by zero; its end points are supplied by the two other
            // edges.
            if (y0 == y1) continue;
            double lo = std::min(y0, y1), hi = std::max(y0, y1);
            if (py < lo || py > hi) continue;
            double x = sx[i] + (py - y0) * (sx[j] - sx[i]) / (y1 - y0);
            xl = std::min(xl, x);
            xr = std::max(xr, x);
        }
        *nearEdge = std::fabs(xl - std::round(xl)) < 0.01 || std::fabs(xr - std::round(xr)) < 0.01;
        double top = *std::min_element(sy, sy + 3), bottom = *std::max_element(sy, sy + 3);
        if (py < std::ceil(top) || py > std::ceil(bottom) - 1) return false;
        return px >= std::floor(xl) + 1 && px <= std::floor(xr);
    }
    // U, V and w are linear on the screen, the texture coordinates are not, hence the divide at
    // each pixel. The quotient is cut to 16 fraction bits and wrapped: 300.7 becomes 300, then 44.
    void texel(int px, int py, int *u, int *v) const {
        double U = at0[0] + px * dx[0] + py * dy[0];
        double V = at0[1] + px * dx[1] + py * dy[1];
        double w = at0[2] + px * dx[2] + py * dy[2];
        *u = ((int64_t)std::trunc(U * 65536 / w) >> 16) & 255;
        *v = ((int64_t)std::trunc(V * 65536 / w) >> 16) & 255;
    }
};

// Fits a plane through the three vertex values of U, V and w, in that order, which texel relies
// on. Depth enters as -1/z, and its sign cancels in U / w.
Reference MakeReference(const ScreenPoint p[3]) {
    Reference r;
    for (int i = 0; i < 3; i++) {
        r.sx[i] = p[i].sx, r.sy[i] = p[i].sy;
        r.w[i] = -1.0 / p[i].z;
        r.U[i] = r.w[i] * p[i].u * 255, r.V[i] = r.w[i] * p[i].v * 255;
    }
    // Twice the signed area. It must not be zero; reversed winding flips it together with the
    // numerators, leaving the gradients unchanged.
    double d = (r.sx[1] - r.sx[0]) * (r.sy[2] - r.sy[0]) - (r.sy[1] - r.sy[0]) * (r.sx[2] - r.sx[0]);
    const double *q[3] = {r.U, r.V, r.w};
    for (int k = 0; k < 3; k++) {
        const double *Q = q[k];
        r.dx[k] = ((Q[1] - Q[0]) * (r.sy[2] - r.sy[0]) - (Q[2] - Q[0]) * (r.sy[1] - r.sy[0])) / d;
        r.dy[k] = ((Q[2] - Q[0]) * (r.sx[1] - r.sx[0]) - (Q[1] - Q[0]) * (r.sx[2] - r.sx[0])) / d;
        r.at0[k] = Q[0] - r.sx[0] * r.dx[k] - r.sy[0] * r.dy[k];
    }
    return r;
}

TEST_F(R3dFillerTest, PerspectiveSpansFollowTheReference) {
    // Each texel holds its own column or row number, so two fills of the same triangle reveal
    // which u and v the filler chose.
    std::vector<uint8_t> byColumn(256 * 256), byRow(256 * 256);
    for (int r = 0; r < 256; r++)
        for (int c = 0; c < 256; c++) byColumn[r * 256 + c] = (uint8_t)c, byRow[r * 256 + c] = (uint8_t)r;
    struct Case {
        const char *why;
        ScreenPoint p[3];
    } cases[] = {
        {"receding floor",
         {{20.3, 470.7, 50, 0.05f, 0.95f},
          {620.6, 468.2, 60, 0.95f, 0.95f},
          {330.1, 30.4, 3000, 0.5f, 0.05f}}},
        {"steep wall",
         {{10.5, 10.5, 80, 0.05f, 0.05f},
          {630.2, 240.5, 2000, 0.95f, 0.5f},
          {15.5, 470.5, 90, 0.05f, 0.95f}}},
        {"mild tilt",
         {{100.25, 100.75, 500, 0.1f, 0.1f},
          {500.5, 120.5, 600, 0.9f, 0.1f},
          {300.5, 400.5, 550, 0.5f, 0.9f}}},
        {"thin sliver",
         {{50.5, 200.1, 100, 0.1f, 0.4f}, {600.5, 210.9, 900, 0.9f, 0.5f}, {55.5, 215.2, 120, 0.1f, 0.6f}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Reference ref = MakeReference(c.p);
        std::vector<uint8_t> us, vs;
        for (int pass = 0; pass < 2; pass++) {
            // Cleared to 0 here, not to the sentinel. The cases keep u and v from 0.05 to 0.95,
            // texels 12 to 242, so a drawn pixel is never 0 and no coordinate wraps.
            frame.assign(640 * 480, 0);
            fil_SetTarget(&filler, frame.data());
            ASSERT_EQ(Fill(c.p[0], c.p[1], c.p[2], 0, pass ? byRow.data() : byColumn.data()), FIL_DRAWN);
            (pass ? vs : us) = frame;
        }
        // Exact (to a texel) where a run of 16 starts; inside a run linear, so between the
        // exact values at the run's ends.
        int checked = 0, edgeMismatches = 0;
        for (int y = 0; y < 480; y++) {
            int first = -1, last = -1;
            for (int x = 0; x < 640; x++) {
                bool nearEdge;
                bool in = ref.covered(x, y, &nearEdge);
                bool drawn = us[y * 640 + x] != 0 || vs[y * 640 + x] != 0;
                if (in != drawn) {
                    // Coverage may differ from the reference only where an edge passes close to a
                    // whole column.
                    ASSERT_TRUE(nearEdge) << x << "," << y;
                    edgeMismatches++;
                }
                if (drawn && first < 0) first = x;
                if (drawn) last = x;
            }
            for (int x = first; first >= 0 && x <= last; x++) {
                // Runs are counted from the row's first drawn pixel, not from fixed columns: with
                // runs of 16 and first = 101, x = 120 lies in the run starting at 117.
                int runStart = first + (x - first) / FIL_SPAN * FIL_SPAN;
                // The last run may be short and ends one past the last pixel.
                int runEnd = std::min(runStart + FIL_SPAN, last + 1);
                int u, v, u0, v0, u1, v1;
                ref.texel(x, y, &u, &v);
                ref.texel(runStart, y, &u0, &v0);
                ref.texel(runEnd, y, &u1, &v1);
                int fu = us[y * 640 + x], fv = vs[y * 640 + x];
                if (x == runStart) {
                    ASSERT_LE(std::abs(u - fu), 1) << x << "," << y;
                    ASSERT_LE(std::abs(v - fv), 1) << x << "," << y;
                } else {
                    ASSERT_GE(fu, std::min(u0, u1) - 1) << x << "," << y;
                    ASSERT_LE(fu, std::max(u0, u1) + 1) << x << "," << y;
                    ASSERT_GE(fv, std::min(v0, v1) - 1) << x << "," << y;
                    ASSERT_LE(fv, std::max(v0, v1) + 1) << x << "," << y;
                }
                checked++;
            }
        }
        // Keeps the case from passing because hardly anything was drawn.
        EXPECT_GT(checked, 1000);
        EXPECT_LT(edgeMismatches, 5);
    }
}

}  // namespace
