// num_Trunc (base/number.h) for a float, without its round trip through double: truncation
// toward zero, 0 for NaN, saturation at the int range. Every float strictly between -2^31 and
// 2^31 truncates to an int as it is; only the others need num_Trunc's answer.
#pragma once
#include <cstdint>

#include "base/number.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline int32_t flt_TruncPlain(float value) {
    return value > -2147483648.0f && value < 2147483648.0f ? (int32_t)value : num_Trunc(value);
}

#if defined(__SSE2__)
// cvttss2si answers INT32_MIN for NaN, for anything outside the range and for -2^31 itself,
// which num_Trunc also gives: one comparison tells the rare case.
inline int32_t flt_TruncSse2(float value) {
    int32_t r = _mm_cvttss_si32(_mm_set_ss(value));
    return r != INT32_MIN ? r : num_Trunc(value);
}
#endif

// WebAssembly has no cvttss2si (its SSE2 form calls lrint): its own truncation, once the range
// is checked, is one instruction.
inline int32_t flt_Trunc(float value) {
#if defined(__SSE2__) && !defined(__wasm__)
    return flt_TruncSse2(value);
#else
    return flt_TruncPlain(value);
#endif
}
