// Plain per-pixel references for the image streams' fast paths: each follows the written
// definition pixel by pixel, in its defining order, with no block copies or vector lanes.
// Images are contiguous w x h blocks with slack past their end (the smoothing reads into it).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/number.h"
#include "png/png.h"

// 32-bit signed product, wrapping, shifted arithmetically.
inline int32_t ref_ProductShift(int64_t a, int64_t k) { return (int32_t)(uint32_t)(uint64_t)(a * k) >> 8; }

// The smoothing operations 10, 11 and 21 in their defining in-place order, on rows `stride`
// bytes apart: P(c, y) = I[c + y * stride], c up to w + 1.
inline void ref_Smooth(int op, uint8_t *I, int stride, int w, int h, int k) {
    auto P = [&](int c, int y) -> uint8_t & { return I[c + y * stride]; };
    switch (op) {
    case 10:
        for (int x = 0; x < w; x++)
            for (int pass = 0; pass < k; pass++)
                for (int y = 2; y <= h - 3; y++)
                    for (int c = x; c <= x + 2; c++)
                        P(c, y) = (uint8_t)((P(c, y - 2) + P(c, y - 1) + P(c, y + 1) + P(c, y + 2)) >> 2);
        break;
    case 11:
        if (w < 5) break;
        for (int y = 0; y < h; y++)
            for (int pass = 0; pass < k; pass++)
                for (int x = 2; x <= w - 3; x++)
                    for (int c = x; c <= x + 2; c++)
                        P(c, y) = (uint8_t)((P(c - 2, y) + P(c - 1, y) + P(c + 1, y) + P(c + 2, y)) >> 2);
        break;
    case 21:
        if (w < 3) break;
        for (int y = 1; y <= h - 2; y++)
            for (int pass = 0; pass < k; pass++)
                for (int x = 1; x <= w - 2; x++)
                    for (int c = x; c <= x + 2; c++)
                        P(c, y) = (uint8_t)((P(c - 1, y) + P(c + 1, y) + P(c, y - 1) + P(c, y + 1)) >> 2);
        break;
    default: break;
    }
}

inline void ref_Mix(int op, uint8_t *I, const uint8_t *T, const uint8_t *B, int w, int h, int k) {
    const int n = w * h;
    auto P = [&](int c, int y) -> uint8_t & { return I[c + y * w]; };
    switch (op) {
    case 2: for (int i = 0; i < n; i++) I[i] = T[i]; break;
    case 3: case 8:
        for (int i = 0; i < n; i++) {
            if (op == 8 && T[i] == 0) continue;
            int s = I[i] + ref_ProductShift(T[i], k);
            I[i] = s > 255 ? 255 : (uint8_t)(s & 255);
        }
        break;
    case 4: case 9:
        for (int i = 0; i < n; i++) {
            if (op == 9 && T[i] == 0) continue;
            I[i] = (uint8_t)((T[i] + ref_ProductShift(I[i] - T[i], k)) & 255);
        }
        break;
    case 5: for (int i = 0; i < n; i++) if (T[i] != 0) I[i] = T[i]; break;
    case 6: for (int i = 0; i < n; i++) I[i] = (uint8_t)((I[i] * T[i]) >> 8); break;
    case 7: for (int i = 0; i < n; i++) I[i] = 0; break;
    case 10: case 11: ref_Smooth(op, I, w, w, h, k); break;
    case 12: for (int i = 0; i < n; i++) I[i] = (uint8_t)(255 - I[i]); break;
    case 13:
        if (h < 2) break;
        for (int y = 1; y < h; y++) {
            for (int x = 1; x < w; x++) {
                int64_t u = x + (int64_t)(B[x - 1 + y * w] - B[x + y * w]) * k;
                int64_t v = y + (int64_t)(B[x + (y - 1) * w] - B[x + y * w]) * k;
                int s = (u >= 0 && u < w && v >= 0 && v < h) ? T[u + v * w] : 0;
                P(x, y) = (uint8_t)((P(x, y) * s) >> 8);
            }
            P(0, y) = P(1, y);
        }
        for (int x = 0; x < w; x++) P(x, 0) = P(x, 1);
        break;
    case 14: {
        int s = k > 1 ? k : 1;
        for (int by = 0; by < h; by += s)
            for (int bx = 0; bx < w; bx += s) {
                int sum = 0;
                for (int y = by; y < by + s && y < h; y++)
                    for (int x = bx; x < bx + s && x < w; x++) sum += T[x + y * w];
                for (int y = by; y < by + s && y < h; y++)
                    for (int x = bx; x < bx + s && x < w; x++) P(x, y) = (uint8_t)(sum % 256);
            }
        break;
    }
    case 17:
        for (int i = 0; i < n; i++) {
            int s = I[i] - ref_ProductShift(T[i], k);
            I[i] = s < 0 ? 0 : (uint8_t)(s & 255);
        }
        break;
    case 21: ref_Smooth(op, I, w, w, h, k); break;
    default: break;
    }
}

// Mirror level by level, byte by byte; bytes beyond tex's texSize are not taken.
inline void ref_Mirror(int level, uint8_t *I, const uint8_t *T, long texSize, int w, int h) {
    auto tex = [&](long i, uint8_t *to) { if (i >= 0 && i < texSize) *to = T[i]; };
    long half = (long)w * h / 2;
    int hw = w / 2;
    switch (level) {
    case 0:
        for (long j = 0; j < half; j++) tex(j, &I[j]);
        for (int i = 0; i < h / 2; i++)
            for (int c = 0; c < w; c++) tex(half - (long)(i + 1) * w + c, &I[half + (long)i * w + c]);
        break;
    case 1:
        for (int y = 0; y < h; y++)
            for (int i = 0; i < hw; i++) {
                tex(i + (long)y * hw, &I[i + (long)y * w]);
                tex(i + (long)y * hw, &I[w - 1 - i + (long)y * w]);
            }
        break;
    case 2:
        for (int r = 0; hw > 0 && (long)r * hw < (long)w * h / 4; r++)
            for (int i = 0; i < hw; i++) {
                long t = i + (long)r * hw;
                tex(t, &I[i + (long)r * w]);
                tex(t, &I[w - 1 - i + (long)r * w]);
                tex(t, &I[i + (long)(h - 1 - r) * w]);
                tex(t, &I[w - 1 - i + (long)(h - 1 - r) * w]);
            }
        break;
    case 3:
        for (int y = 0; y < h; y++)
            for (int c = 0; c < w; c++) tex((long)(h - 1 - y) * w + c, &I[(long)y * w + c]);
        break;
    }
}

inline int ref_Mod(long long a, int m) { return (int)((a % m + m) % m); }

inline void ref_Shift(int type, uint8_t *I, const uint8_t *T, int w, int h, int x1, int x2, int y1, int y2) {
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < h; y++) {
        if (type == 0) {
            int off = (long)y * w < (long)w * h / 2 ? ref_Mod(x1, w) : ref_Mod(x2, w);
            for (int i = 0; i < w; i++) I[y * w + i] = T[y * w + (i + off) % w];
        } else {
            for (int i = 0; i < w / 2; i++) {
                I[y * w + i] = T[ref_Mod((long long)y + y1, h) * w + i];
                I[y * w + w / 2 + i] = T[ref_Mod((long long)y + y2, h) * w + w / 2 + i];
            }
        }
    }
}

// The rotated sprite, one texture coordinate computed from scratch per box pixel.
inline void ref_DrawSprite(const RowImage *sprite, float angle, int x, int y, uint8_t *image, int iw, int ih) {
    const int W = sprite->width, H = sprite->height;
    float theta = (float)(angle * 0.024543692606171875);
    float R = (float)(W * 0.7071067811865476);
    const double q = 0.7853981633975;
    long long du = num_Trunc(cos(-theta) * 65536), dv = num_Trunc(sin(-theta) * 65536);
    long long su = num_Trunc(cos(1.570796326795 - theta) * 65536), sv = num_Trunc(sin(1.570796326795 - theta) * 65536);
    int mx = std::max(std::abs(num_Trunc(R * cos(theta + q))), std::abs(num_Trunc(R * cos(theta - q)))) - W / 2;
    int my = std::max(std::abs(num_Trunc(R * sin(theta + q))), std::abs(num_Trunc(R * sin(theta - q)))) - H / 2;
    long long u0 = num_Trunc((W / 2 - R * cos(q - theta)) * 65536) - du * mx - su * my;
    long long v0 = num_Trunc((H / 2 - R * sin(q - theta)) * 65536) - dv * mx - sv * my;
    for (int by = 0; by < H + 2 * my; by++)
        for (int bx = 0; bx < W + 2 * mx; bx++) {
            long long px = (long long)x - mx + bx, py = (long long)y - my + by;
            if (px < 0 || py < 0 || px >= iw || py >= ih) continue;
            long long U = (u0 + du * bx + su * by) >> 16, V = (v0 + dv * bx + sv * by) >> 16;
            if (U < 0 || U >= W || V < 0 || V >= H) continue;
            uint8_t c = sprite->row[V][U];
            if (c) image[py * iw + px] = c;
        }
}

// The rotozoom by its definition (streams/rotozoom_ops.h), each position worked out in double
// for its own pixel: the source pixel under the destination pixel's centre, turned and scaled,
// then a floored modulo (tiled) or held inside the picture (clamped).
struct RefRotozoom {
    double turns = 0, zoom = 1, centreX = 0, centreY = 0, shiftX = 0, shiftY = 0;
    bool clamped = false;
};
// The offset of the source pixel that destination pixel (x, y) reads, its position first moved
// by (nudgeU, nudgeV) source pixels; c and s are the cosine and sine of the angle.
inline size_t ref_RotozoomOffset(const RefRotozoom &r, double c, double s, int sw, int sh, int x, int y,
                                 double nudgeU = 0, double nudgeV = 0) {
    auto place = [&](double t, int size) -> size_t {
        double f = std::floor(t);
        if (r.clamped) return f < 0 ? 0 : f > size - 1 ? size - 1 : (size_t)f;
        double m = std::fmod(f, (double)size);
        return (size_t)(m < 0 ? m + size : m);
    };
    double p = x + 0.5 - r.centreX, q = y + 0.5 - r.centreY;
    double u = r.centreX + r.shiftX + (p * c + q * s) / r.zoom + nudgeU;
    double v = r.centreY + r.shiftY + (-p * s + q * c) / r.zoom + nudgeV;
    return place(v, sh) * sw + place(u, sw);
}
inline void ref_Rotozoom(const uint8_t *S, int sw, int sh, uint8_t *D, int dw, int dh, const RefRotozoom &r) {
    const double a = 2 * 3.141592653589793 * r.turns, c = std::cos(a), s = std::sin(a);
    for (int y = 0; y < dh; y++)
        for (int x = 0; x < dw; x++) D[(size_t)y * dw + x] = S[ref_RotozoomOffset(r, c, s, sw, sh, x, y)];
}
