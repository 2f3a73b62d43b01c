#pragma once
// Float-to-integer conversions that are defined for every input. A plain cast of a float that
// does not fit the integer type (a huge or non-finite value read from a file) is undefined
// behaviour; these give the integer part toward zero, as the cast does for values in range,
// saturate at the type's bounds and map NaN to a chosen value.
#include <cstdint>
#include <limits>
#include <type_traits>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

template <class TInt>
constexpr TInt LumSaturateCast(double dValue, TInt nNaN = 0)
{
    static_assert(std::is_integral<TInt>::value, "an integer type");
    if (dValue != dValue)
        return nNaN;
    // Both bounds are exact in a double for every type up to 32 bits; for 64-bit types the
    // upper one rounds up to 2^63 (or 2^64), which is not representable, hence >=.
    constexpr double dLow = static_cast<double>(std::numeric_limits<TInt>::min());
    constexpr double dHigh = static_cast<double>(std::numeric_limits<TInt>::max());
    if (dValue <= dLow)
        return std::numeric_limits<TInt>::min();
    if (dValue >= dHigh)
        return std::numeric_limits<TInt>::max();
    return static_cast<TInt>(dValue);
}

// The common case: a 32-bit int.
constexpr int32_t LumSaturateInt(double dValue, int32_t nNaN = 0)
{
    return LumSaturateCast<int32_t>(dValue, nNaN);
}

// LumSaturateInt of a float, its answers without the double and the branches: the truncation's
// answer out of range (INT32_MIN) is mended to INT32_MAX at 2^31 and above and to nNaN for NaN.
inline int32_t LumSaturateIntOfFloat(float fValue, int32_t nNaN = 0)
{
#if defined(__SSE__)
    int32_t n = _mm_cvtt_ss2si(_mm_set_ss(fValue));
    n = fValue >= 2147483648.0f ? std::numeric_limits<int32_t>::max() : n;
    return fValue != fValue ? nNaN : n;
#else
    return LumSaturateInt(fValue, nNaN);
#endif
}

// Rounded to the nearest integer (halves away from zero), saturated like LumSaturateInt.
constexpr int32_t LumSaturateRound(double dValue, int32_t nNaN = 0)
{
    return LumSaturateInt(dValue < 0.0 ? dValue - 0.5 : dValue + 0.5, nNaN);
}

// A double as a float: finite values beyond the float range saturate at the largest finite
// float (a plain conversion of those is undefined); infinities and NaN stay what they are.
constexpr float LumSaturateFloat(double dValue)
{
    constexpr double dMax = static_cast<double>(std::numeric_limits<float>::max());
    if (dValue > dMax && dValue < std::numeric_limits<double>::infinity())
        return std::numeric_limits<float>::max();
    if (dValue < -dMax && dValue > -std::numeric_limits<double>::infinity())
        return -std::numeric_limits<float>::max();
    return static_cast<float>(dValue);
}
