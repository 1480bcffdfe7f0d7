// Matrix and quaternion arithmetic of the 3D intro.
#include "intro3d/matrix.h"

// Computes the matrix products, affine inverses and quaternion conversions with which meshes are
// prepared and placed. Matrix results go to storage the caller owns, and nothing is kept between
// calls. qua_ToMatrix fills a bare 3 x 3 array that PrepareMesh copies transposed into a Mat4, so
// the two layouts are not interchangeable.
void mat_Identity(Mat4 *out) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) out->m[i][j] = i == j ? 1.0f : 0.0f;
}

void mat_Multiply(const Mat4 *a, const Mat4 *b, Mat4 *out) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            out->m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] +
                           a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
}

// The last column of a is not read; it is taken to be (0, 0, 0, 1). A uniform scale of 2 with
// translation (5, 0, 0) inverts to a scale of 0.5 with translation (-2.5, 0, 0).
void mat_AffineInverse(const Mat4 *a, Mat4 *out) {
    const float(*m)[4] = a->m;
    float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    float inv[3][3];
    inv[0][0] = c00 / det;
    inv[1][0] = c01 / det;
    inv[2][0] = c02 / det;
    inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) out->m[i][j] = inv[i][j];
        out->m[i][3] = 0.0f;
    }
    // Row 3 of a is still read here while row 3 of out is written, so out must not be a.
    for (int j = 0; j < 3; j++)
        out->m[3][j] = -(m[3][0] * inv[0][j] + m[3][1] * inv[1][j] + m[3][2] * inv[2][j]);
    out->m[3][3] = 1.0f;
}

Quat qua_Multiply(Quat a, Quat b) {
    return Quat{a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
                a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

float qua_Dot(Quat a, Quat b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

void qua_ToMatrix(Quat q, float r[3][3]) {
    float n = qua_Dot(q, q);
    // Scaling by 2 / n spares the caller from normalising q: (1, 0, 0, 1) has n = 2 and s = 1,
    // giving the rows (0, 1, 0), (-1, 0, 0), (0, 0, 1).
    float s = n == 0.0f ? 1.0f : 2.0f / n;
    float w = q.w, x = q.x, y = q.y, z = q.z;
    r[0][0] = 1.0f - s * (y * y + z * z);
    r[0][1] = s * (x * y + w * z);
    r[0][2] = s * (x * z - w * y);
    r[1][0] = s * (x * y - w * z);
    r[1][1] = 1.0f - s * (x * x + z * z);
    r[1][2] = s * (y * z + w * x);
    r[2][0] = s * (x * z + w * y);
    r[2][1] = s * (y * z - w * x);
    r[2][2] = 1.0f - s * (x * x + y * y);
}
