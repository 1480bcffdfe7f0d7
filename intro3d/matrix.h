// 4 x 4 row-major matrices acting on row vectors (p' = p x M, translation in the fourth row,
// A x B applies A first) and quaternions (w, x, y, z), all in 32-bit floats.
#pragma once

struct Mat4 {
    float m[4][4];
};

struct Quat {
    float w, x, y, z;
};

void mat_Identity(Mat4 *out);
// out = a x b; out must not be a or b.
void mat_Multiply(const Mat4 *a, const Mat4 *b, Mat4 *out);
// Inverse of an affine matrix: cofactors of the 3 x 3 part over its determinant, translation
// row -t x A^-1, last column (0, 0, 0, 1). A singular 3 x 3 part gives infinities or NaNs.
void mat_AffineInverse(const Mat4 *a, Mat4 *out);

// Hamilton product a (x) b.
Quat qua_Multiply(Quat a, Quat b);
float qua_Dot(Quat a, Quat b);
// Rotation matrix rows of q, scaled by 2 / |q|^2 (the all-zero quaternion gives the identity).
void qua_ToMatrix(Quat q, float r[3][3]);
