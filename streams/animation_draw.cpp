// Drawing animations: per-frame interpolation of the layers' keys and the rotated sprite
// drawer, an inverse mapping that steps 16.16 texture coordinates along each row.
#include "streams/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/number.h"
#include "streams/byte_reads.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const double ANGLE_TO_RADIANS = 0.024543692606171875;  // 2 pi / 256
const double HALF_DIAGONAL = 0.7071067811865476;
const double QUARTER_TURN = 1.570796326795;
const double EIGHTH_TURN = 0.7853981633975;
const double FIXED_ONE = 65536.0;

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Narrows the columns [*from, *to) to those where 0 <= start + c * step < limit.
void Narrow(int64_t start, int64_t step, int64_t limit, int64_t *from, int64_t *to) {
    int64_t lo, hi;
    if (step == 0) {
        if (start < 0 || start >= limit) *to = *from;
        return;
    }
    if (step > 0) {
        lo = CeilDiv(-start, step), hi = FloorDiv(limit - 1 - start, step);
    } else {
        lo = CeilDiv(limit - 1 - start, step), hi = FloorDiv(-start, step);
    }
    if (lo > *from) *from = lo;
    if (hi + 1 < *to) *to = hi + 1;
    if (*to < *from) *to = *from;
}

#if defined(__SSE2__)
enum { SPRITE_LANE_SIDE = 32767 };  // sprite sides whose coordinates fit signed 16-bit lanes

// n (a multiple of 16) pixels whose positions all fall inside the sprite. The offsets
// V * W + U come four at a time from one multiply-add: a 32-bit lane holding V in its upper
// and U in its lower half, against (1, W). The pixels are read one by one and written where
// they are not 0.
void DrawInside16(const RowImage *sprite, uint8_t *out, int32_t pu, int32_t pv, int du, int dv, int64_t n) {
    const uint8_t *pixels = sprite->pixels;
    const __m128i highHalf = _mm_set1_epi32((int)0xFFFF0000u);
    const __m128i strideMul = _mm_set1_epi32(1 | (sprite->width << 16));
    const __m128i zero = _mm_setzero_si128();
    __m128i u = _mm_setr_epi32(pu, (int32_t)((uint32_t)pu + (uint32_t)du), (int32_t)((uint32_t)pu + 2u * (uint32_t)du),
                       (int32_t)((uint32_t)pu + 3u * (uint32_t)du));
    __m128i v = _mm_setr_epi32(pv, (int32_t)((uint32_t)pv + (uint32_t)dv), (int32_t)((uint32_t)pv + 2u * (uint32_t)dv),
                               (int32_t)((uint32_t)pv + 3u * (uint32_t)dv));
    const __m128i du4 = _mm_set1_epi32((int32_t)(4u * (uint32_t)du)), dv4 = _mm_set1_epi32((int32_t)(4u * (uint32_t)dv));
    alignas(16) int32_t offset[16];
    for (int64_t c = 0; c < n; c += 16) {
        for (int q = 0; q < 4; q++) {
            __m128i uv = _mm_or_si128(_mm_and_si128(v, highHalf), _mm_srli_epi32(u, 16));
            _mm_store_si128((__m128i *)(offset + 4 * q), _mm_madd_epi16(uv, strideMul));
            u = _mm_add_epi32(u, du4), v = _mm_add_epi32(v, dv4);
        }
        __m128i p = brd_Read16(pixels, offset);
        __m128i *o = (__m128i *)(out + c);
        __m128i keep = _mm_and_si128(_mm_cmpeq_epi8(p, zero), _mm_loadu_si128(o));
        _mm_storeu_si128(o, _mm_or_si128(p, keep));
    }
}
#endif

// One row of the box: n pixels from texture position (u, v), stepping (du, dv). The columns
// whose position falls inside the sprite are found first, so the walk needs no bounds test.
void DrawRow(const RowImage *sprite, SpriteBox box, uint8_t *out, int32_t u, int32_t v, int du, int dv, long long n) {
    const int64_t W = sprite->width, H = sprite->height;
    int64_t lastU = u + (n - 1) * (int64_t)du, lastV = v + (n - 1) * (int64_t)dv;
    if (lastU < INT32_MIN || lastU > INT32_MAX || lastV < INT32_MIN || lastV > INT32_MAX) {
        // The 16.16 positions would wrap along this row: walk it as 32-bit values do.
        uint32_t pu = (uint32_t)u, pv = (uint32_t)v;
        for (long long c = 0; c < n; c++, pu += (uint32_t)du, pv += (uint32_t)dv) {
            uint32_t U = (uint32_t)((int32_t)pu >> 16), V = (uint32_t)((int32_t)pv >> 16);
            if (U < (uint32_t)W && V < (uint32_t)H && sprite->row[V][U]) out[c] = sprite->row[V][U];
        }
        return;
    }
    int64_t from = 0, to = n;
    Narrow(u - ((int64_t)box.x0 << 16), du, (int64_t)(box.x1 - box.x0) << 16, &from, &to);
    Narrow(v - ((int64_t)box.y0 << 16), dv, (int64_t)(box.y1 - box.y0) << 16, &from, &to);
    int32_t pu = (int32_t)(u + from * du), pv = (int32_t)(v + from * dv);
#if defined(__SSE2__)
    if (W <= SPRITE_LANE_SIDE && H <= SPRITE_LANE_SIDE) {
        int64_t n16 = (to - from) / 16 * 16;
        DrawInside16(sprite, out + from, pu, pv, du, dv, n16);
        from += n16;
        pu = (int32_t)(u + from * du), pv = (int32_t)(v + from * dv);
    }
#endif
    for (int64_t c = from; c < to; c++, pu += du, pv += dv) {
        // A select rather than a branch: transparent pixels come in no predictable order.
        uint8_t p = sprite->row[pv >> 16][pu >> 16];
        out[c] = p ? p : out[c];
    }
}

}  // namespace

SpriteBox ani_SpriteBox(const RowImage *sprite) {
    SpriteBox box = {0, 0, 0, 0};
    if (!sprite) return box;
    int x0 = sprite->width, x1 = 0, y0 = -1, y1 = 0;
    for (int y = 0; y < sprite->height; y++) {
        const uint8_t *row = sprite->row[y];
        int first = 0, last = sprite->width - 1;
        while (first <= last && !row[first]) first++;
        if (first > last) continue;
        while (!row[last]) last--;
        if (y0 < 0) y0 = y;
        y1 = y + 1;
        if (first < x0) x0 = first;
        if (last + 1 > x1) x1 = last + 1;
    }
    if (y0 >= 0) box = {x0, y0, x1, y1};
    return box;
}

void ani_DrawSprite(const RowImage *sprite, float angle, int x, int y, IndexedImage *image) {
    if (!sprite) return;
    ani_DrawSpriteIn(sprite, {0, 0, sprite->width, sprite->height}, angle, x, y, image);
}

void ani_DrawSpriteIn(const RowImage *sprite, SpriteBox box, float angle, int x, int y, IndexedImage *image) {
    if (!sprite || !image || sprite->width <= 0 || sprite->height <= 0) return;
    // A box outside the sprite would walk outside its pixels: keep it inside.
    box.x0 = std::max(box.x0, 0), box.y0 = std::max(box.y0, 0);
    box.x1 = std::min(box.x1, sprite->width), box.y1 = std::min(box.y1, sprite->height);
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return;
    const int W = sprite->width, H = sprite->height;
    const float theta = (float)(angle * ANGLE_TO_RADIANS);
    const float R = (float)(W * HALF_DIAGONAL);

    // In double, as the other terms: a float argument would pick sinf and cosf in some C++
    // libraries (libc++) and sin and cos in others (libstdc++), and their last bits differ.
    const double back = -(double)theta;
    const int du = num_Trunc(cos(back) * FIXED_ONE), dv = num_Trunc(sin(back) * FIXED_ONE);
    const int su = num_Trunc(cos(QUARTER_TURN - theta) * FIXED_ONE);
    const int sv = num_Trunc(sin(QUARTER_TURN - theta) * FIXED_ONE);

    int mx = std::max(std::abs(num_Trunc(R * cos(theta + EIGHTH_TURN))),
                      std::abs(num_Trunc(R * cos(theta - EIGHTH_TURN)))) - W / 2;
    int my = std::max(std::abs(num_Trunc(R * sin(theta + EIGHTH_TURN))),
                      std::abs(num_Trunc(R * sin(theta - EIGHTH_TURN)))) - H / 2;

    // Box edges in 64 bits: positions from a script may sit near the int range's ends.
    long long left = (long long)x - mx, top = (long long)y - my;
    long long width = W + 2LL * mx, height = H + 2LL * my;
    // 16.16 coordinates wrap as 32-bit values would; the bounds test below rejects anything wild.
    uint32_t u = (uint32_t)num_Trunc((W / 2 - R * cos(EIGHTH_TURN - theta)) * FIXED_ONE) -
                 (uint32_t)du * (uint32_t)mx - (uint32_t)su * (uint32_t)my;
    uint32_t v = (uint32_t)num_Trunc((H / 2 - R * sin(EIGHTH_TURN - theta)) * FIXED_ONE) -
                 (uint32_t)dv * (uint32_t)mx - (uint32_t)sv * (uint32_t)my;

    if (left < 0) {
        if (-left >= width) return;
        u += (uint32_t)du * (uint32_t)-left, v += (uint32_t)dv * (uint32_t)-left;
        width += left, left = 0;
    }
    if (top < 0) {
        if (-top >= height) return;
        u += (uint32_t)su * (uint32_t)-top, v += (uint32_t)sv * (uint32_t)-top;
        height += top, top = 0;
    }
    if (left + width > image->width) width = image->width - left;
    if (top + height > image->height) height = image->height - top;
    if (width <= 0 || height <= 0) return;

    uint8_t *out = image->pixels + (size_t)top * image->width + left;
    uint32_t rowU = u, rowV = v;
    for (long long r = 0; r < height; r++, out += image->width) {
        DrawRow(sprite, box, out, (int32_t)rowU, (int32_t)rowV, du, dv, width);
        rowU += (uint32_t)su, rowV += (uint32_t)sv;
    }
}

void ani_DrawLayer(const Animation *animation, int layer, float angle, int x, int y, IndexedImage *image) {
    if (!animation || layer < 1 || layer >= animation->layers) return;
    ani_DrawSpriteIn(animation->layer[layer]->picture, animation->layer[layer]->box, angle, x, y, image);
}

IndexedImage *ani_Draw(const Animation *animation, int ox, int oy, float t, IndexedImage *image) {
    // Without frames there are no keys to draw from.
    if (!animation || animation->frames <= 0 || !image) return image;
    const int F = animation->frames;
    double last = F - 0.01;
    if (!(t <= last)) t = (float)last;
    if (t < 0) t = 0;
    int p = num_Trunc(t);
    if (p > F - 1) p = F - 1;
    float r = t - (float)p;
    for (int l = 1; l < animation->layers; l++) {
        const AnimLayer *a = animation->layer[l];
        if (a->hidden[p]) continue;
        int x = num_Trunc(r * a->dx[p] + a->x[p] + (float)ox);
        int y = num_Trunc(r * a->dy[p] + a->y[p] + (float)oy);
        float angle = r * a->dangle[p] + a->angle[p];
        ani_DrawSpriteIn(a->picture, a->box, angle, x, y, image);
    }
    return image;
}
