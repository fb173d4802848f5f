#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace halcyne
{

/** e^x and ln x in double, the same bits on every machine, for the gains, glides and filter
    coefficients that the C library's exp, log and pow would compute: those differ in their
    last bits between C libraries (and between glibc's FMA and plain variants on one machine),
    and a last bit on a feedback path or a glide's coefficient moves the sound.

    Each is a fixed sequence of single rounded additions and multiplications (no fused
    multiply-add, no reordering); powers of two are taken from and put into the exponent bits,
    which is exact, and inlines where the library's frexp and ldexp would be calls.

    e^x: x = k · ln 2 + r with k whole and |r| ≤ ln 2 / 2, ln 2 taken away in two parts
    (Cody–Waite), e^r from its Taylor series to r¹³ (remainder below 10⁻¹⁷ of the result),
    scaled by 2^k. ln x: x = 2^e · m with m in (√½, √2], ln m = 2 atanh s with s = (m − 1) / (m + 1),
    |s| ≤ 0.172, from its series to s²¹. Both are within a few double ulps of the true value
    (the tests measure them against long double), so the float wrappers below round to the
    correctly rounded float but in the rare case where the true value lies that close to a
    float's rounding boundary. */
namespace expAndLog
{
    /** ln 2 in two parts: the high part has trailing zeros so that k · ln2High is exact for
        |k| < 2¹¹; the low part is the remainder. */
    constexpr double ln2High = 0x1.62e42feep-1;
    constexpr double ln2Low = 0x1.a39ef35793c76p-33;
    constexpr double inverseLn2 = 0x1.71547652b82fep+0;
    constexpr double ln10 = 0x1.26bb1bbb55516p+1;
    constexpr double inverseLn10 = 0x1.bcb7b1526e50ep-2;
    constexpr double sqrtTwo = 0x1.6a09e667f3bcdp+0;

    /** Adding 1.5 · 2⁵² to a double below 2⁵¹ in size rounds it to a whole number. */
    constexpr double roundingShift = 6755399441055744.0;

    /** Beyond these e^x is ∞ or 0 in double. */
    constexpr double largestArgument = 709.782712893384;
    constexpr double smallestArgument = -745.1332191019412;

    /** 2^k for a whole k with −1022 ≤ k ≤ 1023, from its bits. */
    inline double powerOfTwo (int k) noexcept
    {
        const auto bits = (std::uint64_t) (k + 1023) << 52;
        double result;
        std::memcpy (&result, &bits, sizeof result);
        return result;
    }

    /** The bits of a positive normal double, split: x = m · 2^e with m in [1, 2). */
    inline double mantissaAndExponent (double x, int& e) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        e = (int) (bits >> 52) - 1023;
        bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
        double m;
        std::memcpy (&m, &bits, sizeof m);
        return m;
    }

    /** A subnormal x times 2⁵⁴ is normal. */
    constexpr double smallestNormal = 0x1p-1022;
    constexpr int subnormalShift = 54;

    /** 1/k! for k = 2 … 13. */
    constexpr double inverseFactorials[] { 1.0 / 2.0, 1.0 / 6.0, 1.0 / 24.0, 1.0 / 120.0, 1.0 / 720.0,
                                           1.0 / 5040.0, 1.0 / 40320.0, 1.0 / 362880.0, 1.0 / 3628800.0,
                                           1.0 / 39916800.0, 1.0 / 479001600.0, 1.0 / 6227020800.0 };

    /** 1 / (2k + 1) for k = 1 … 10. */
    constexpr double inverseOddNumbers[] { 1.0 / 3.0, 1.0 / 5.0, 1.0 / 7.0, 1.0 / 9.0, 1.0 / 11.0,
                                           1.0 / 13.0, 1.0 / 15.0, 1.0 / 17.0, 1.0 / 19.0, 1.0 / 21.0 };
} // namespace expAndLog

/** e^x; ∞ above ≈ 709.78, 0 below ≈ −745.13, NaN for NaN. */
inline double exponential (double x) noexcept
{
    using namespace expAndLog;

    if (std::isnan (x))
        return x;
    if (x > largestArgument)
        return std::numeric_limits<double>::infinity();
    if (x < smallestArgument)
        return 0.0;

    const auto k = (x * inverseLn2 + roundingShift) - roundingShift;
    const auto r = (x - k * ln2High) - k * ln2Low;

    // The series' terms from r² on, in pairs, then pairs of pairs (Estrin's scheme): the same
    // roundings every time, in fewer dependent steps than one long Horner chain.
    const auto* c = inverseFactorials;
    const auto r2 = r * r;
    const auto r4 = r2 * r2;
    const auto r8 = r4 * r4;
    const auto p01 = c[0] + r * c[1];
    const auto p23 = c[2] + r * c[3];
    const auto p45 = c[4] + r * c[5];
    const auto p67 = c[6] + r * c[7];
    const auto p89 = c[8] + r * c[9];
    const auto p1011 = c[10] + r * c[11];
    const auto q0 = p01 + r2 * p23;
    const auto q1 = p45 + r2 * p67;
    const auto q2 = p89 + r2 * p1011;
    const auto p = (q0 + r4 * q1) + r8 * q2;

    const auto er = (r + r2 * p) + 1.0;
    const auto wholeK = (int) k;

    // 2^k below the normal doubles goes in two steps: the first is exact, the second rounds
    // once into the subnormals, as a single product would.
    if (wholeK >= -1022)
        return wholeK <= 1023 ? er * powerOfTwo (wholeK) : (er * 2.0) * powerOfTwo (wholeK - 1);
    return (er * powerOfTwo (wholeK + subnormalShift)) * powerOfTwo (-subnormalShift);
}

/** ln x; −∞ for 0, NaN below 0 and for NaN, ∞ for ∞. */
inline double naturalLog (double x) noexcept
{
    using namespace expAndLog;

    if (! (x > 0.0))
        return x < 0.0 || std::isnan (x) ? std::numeric_limits<double>::quiet_NaN()
                                         : -std::numeric_limits<double>::infinity();
    if (std::isinf (x))
        return x;

    int e = 0;
    int shift = 0;
    if (x < smallestNormal)
    {
        x = x * powerOfTwo (subnormalShift);
        shift = subnormalShift;
    }

    auto m = mantissaAndExponent (x, e);   // x = m · 2^e, m in [1, 2)
    e -= shift;
    if (m > sqrtTwo)
    {
        m = m * 0.5;
        e = e + 1;
    }

    // m − 1 is exact here; s and its square round once each.
    const auto s = (m - 1.0) / (m + 1.0);
    const auto z = s * s;

    auto q = inverseOddNumbers[9];
    for (int i = 8; i >= 0; --i)
        q = q * z + inverseOddNumbers[i];

    const auto halfLnM = s + s * (z * q);
    const auto ke = (double) e;
    return ke * ln2High + (ke * ln2Low + 2.0 * halfLnM);
}

/** e^x rounded to float. */
inline float expToFloat (float x) noexcept
{
    return (float) exponential ((double) x);
}

/** 10^y rounded to float: decibels to gains. */
inline float powerOfTenToFloat (float y) noexcept
{
    return (float) exponential ((double) y * expAndLog::ln10);
}

/** base^y rounded to float, for base ≥ 0 (0^y is 0 for y > 0, ∞ for y < 0 and 1 for y = 0);
    NaN for a negative base. */
inline float powToFloat (float base, float y) noexcept
{
    if (! (base > 0.0f) && ! (base < 0.0f) && ! std::isnan (base))   // ±0
    {
        if (y > 0.0f)
            return 0.0f;
        return y < 0.0f ? std::numeric_limits<float>::infinity() : (std::isnan (y) ? y : 1.0f);
    }

    return (float) exponential ((double) y * naturalLog ((double) base));
}

/** log₁₀ x rounded to float. */
inline float log10ToFloat (float x) noexcept
{
    return (float) (naturalLog ((double) x) * expAndLog::inverseLn10);
}

} // namespace halcyne
