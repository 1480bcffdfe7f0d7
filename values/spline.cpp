/*
 * Turns control values written as text into polynomial coefficients for each segment, then
 * evaluates them at any position. spl_Build parses the text into a temporary array, pads it for
 * the closed cubic and has one of two builders fill the table; spl_Eval picks a segment and a
 * fraction from the position. It must be given the type the table was built with, since that
 * decides what count means and whether c and d exist. The caller releases the table with spl_Free.
 */
#include "values/spline.h"

#include <cstring>
#include <new>

#include "base/number.h"
#include "graph/params.h"

static const float SPL_SIXTH = 0.16666667f;

// Reads the items of text into places first, first + 1, ... of points (size places).
static void ReadItems(const char *text, float *points, int first, int places) {
    int place = first;
    const char *item = text;
    for (;;) {
        const char *end = strchr(item, ' ');
        size_t length = end ? (size_t)(end - item) : strlen(item);
        if (place < places) points[place] = lst_ReadNumber(item, length);
        place++;
        if (!end) break;
        item = end + 1;
    }
}

static void FreeArrays(float *a, float *b, float *c, float *d) {
    delete[] a;
    delete[] b;
    delete[] c;
    delete[] d;
}

// Natural cubic spline through the m points of p at unit spacing, in 32-bit floats. The second
// derivatives come from the tridiagonal system 0.5 M(k-1) + 2 M(k) + 0.5 M(k+1) = 3 (p(k+1) -
// 2 p(k) + p(k-1)) with M(0) = M(m-1) = 0, by forward elimination and back substitution.
static bool BuildCubic(SplineTable *table, const float *p, int m) {
    float *a = new (std::nothrow) float[m];
    float *b = new (std::nothrow) float[m];
    float *c = new (std::nothrow) float[m];
    float *d = new (std::nothrow) float[m];
    float *second = new (std::nothrow) float[m];
    float *upper = new (std::nothrow) float[m];
    float *right = new (std::nothrow) float[m];
    bool ok = a && b && c && d && second && upper && right;
    if (ok) {
        second[0] = second[m - 1] = 0.0f;
        float previousUpper = 0.0f, previousRight = 0.0f;
        for (int k = 1; k <= m - 2; k++) {
            // Each row is reduced by the one before it. The pivot starts at 2 and stays above
            // 1.86, so the division is never by zero. For p = 0, 1, 0 the single row gives rhs -6,
            // upper 0.25 and right -3.
            float pivot = 2.0f - 0.5f * previousUpper;
            float rhs = 3.0f * (p[k + 1] - 2.0f * p[k] + p[k - 1]);
            upper[k] = 0.5f / pivot;
            right[k] = (rhs - 0.5f * previousRight) / pivot;
            previousUpper = upper[k];
            previousRight = right[k];
        }
        // Runs downward because each value needs the one after it, starting from the 0 at m - 1.
        // In the example second[1] becomes -3.
        for (int k = m - 2; k >= 1; k--) second[k] = right[k] - upper[k] * second[k + 1];
        for (int k = 0; k <= m - 2; k++) {
            a[k] = p[k];
            // The coefficients make segment k meet p[k] at f = 0 and p[k + 1] at f = 1. In the
            // example, segment 0 gets b = 1 + 3/6 = 1.5, c = 0 and d = -0.5, which add up to 1 at
            // f = 1.
            b[k] = p[k + 1] - p[k] - (2.0f * second[k] + second[k + 1]) * SPL_SIXTH;
            c[k] = second[k] * 0.5f;
            d[k] = (second[k + 1] - second[k]) * SPL_SIXTH;
        }
        a[m - 1] = p[m - 1];
        b[m - 1] = c[m - 1] = d[m - 1] = 0.0f;
        table->count = m - 1;
        table->a = a;
        table->b = b;
        table->c = c;
        table->d = d;
    } else {
        FreeArrays(a, b, c, d);
    }
    delete[] second;
    delete[] upper;
    delete[] right;
    return ok;
}

static bool BuildLinear(SplineTable *table, const float *values, int num) {
    float *a = new (std::nothrow) float[num];
    float *b = new (std::nothrow) float[num];
    if (!a || !b) {
        FreeArrays(a, b, nullptr, nullptr);
        return false;
    }
    for (int i = 0; i < num; i++) {
        a[i] = values[i];
        // For 2, 5, 1 the steps are 3, -4, 1. Only the closed polygon uses the last one; spl_Eval
        // stops a polyline at segment count - 2.
        b[i] = (i < num - 1 ? values[i + 1] : values[0]) - values[i];
    }
    table->count = num;
    table->a = a;
    table->b = b;
    table->c = nullptr;
    table->d = nullptr;
    return true;
}

SplineTable *spl_Build(int num, int type, const char *text) {
    bool cubic = type == SPL_NATURAL || type == SPL_CLOSED;
    if (type < SPL_NATURAL || type > SPL_POLYGON) return nullptr;
    if (num < (cubic ? 3 : 2) || num > SPL_MAX_POINTS) return nullptr;
    int places = type == SPL_CLOSED ? num + SPL_CLOSED_MARGIN : num;
    float *points = new (std::nothrow) float[places]();
    SplineTable *table = new (std::nothrow) SplineTable;
    bool ok = points && table;
    if (ok) {
        if (type == SPL_CLOSED) {
            ReadItems(text, points, 2, num + 2);
            // The copies give both ends the neighbours they have on a closed curve and keep the
            // spline's zero-curvature ends outside the segments that are sampled. For num = 4 the
            // array reads y2 y3 y0 y1 y2 y3 y0 y1 y2.
            points[0] = points[num];          // y[num - 2]
            points[1] = points[num + 1];      // y[num - 1]
            points[num + 2] = points[2];      // y[0]
            points[num + 3] = points[3];      // y[1]
            points[num + 4] = points[4];      // y[2]
        } else {
            ReadItems(text, points, 0, num);
        }
        ok = cubic ? BuildCubic(table, points, places) : BuildLinear(table, points, num);
    }
    delete[] points;
    if (!ok) {
        delete table;
        return nullptr;
    }
    return table;
}

// Splits x into a whole part taken toward zero and the fraction; for x < 0, j and g of -x.
float spl_Eval(const SplineTable *table, int type, float x) {
    int seg;
    float f;
    int count = table->count;
    switch (type) {
    case SPL_NATURAL:
        if (x < 0.0f) {
            seg = 0;
            f = 0.0f;
        } else if (x >= (float)count) {
            seg = count - 1;
            f = 1.0f;
        } else {
            seg = num_Trunc(x);
            f = x - (float)seg;
        }
        break;
    case SPL_CLOSED:
    case SPL_POLYGON: {
        // A closed cubic has num + 5 points and so num + 4 segments; taking 4 away recovers num,
        // and first = 1 skips the leading margin segment.
        int num = type == SPL_CLOSED ? count - 4 : count;
        int first = type == SPL_CLOSED ? 1 : 0;
        if (x >= 0.0f) {
            int i = num_Trunc(x);
            seg = i % num + first;
            f = x - (float)i;
        } else {
            int j = num_Trunc(-x);
            float g = -x - (float)j;
            // Counts back from the end of the cycle. For a polygon of 4 values, x = -0.25 gives j
            // = 0 and g = 0.25, so segment 3 at f = 0.75, three quarters of the way from the last
            // value to the first.
            seg = num - (j % num) - 1 + first;
            f = 1.0f - g;
        }
        break;
    }
    default:  // SPL_POLYLINE
        if (x < 0.0f) {
            seg = 0;
            f = 0.0f;
        } else if (x >= (float)(count - 1)) {
            seg = count - 2;
            f = 1.0f;
        } else {
            seg = num_Trunc(x);
            f = x - (float)seg;
        }
        break;
    }
    if (type == SPL_POLYLINE || type == SPL_POLYGON) return table->a[seg] + table->b[seg] * f;
    return table->a[seg] + table->b[seg] * f + table->c[seg] * f * f + table->d[seg] * f * f * f;
}

void spl_Free(SplineTable *table, int type) {
    (void)type;
    if (!table) return;
    FreeArrays(table->a, table->b, table->c, table->d);
    delete table;
}
