// The one conversion of a script value to an integer: truncation toward zero, 0 for NaN, and
// saturation at the int range (a plain cast of such values is undefined in C++).
#pragma once
#include <climits>
#include <cmath>

inline int num_Trunc(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return (int)v;
}
