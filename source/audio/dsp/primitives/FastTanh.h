#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace halcyne
{

/** tanh of a float, correctly rounded: the float nearest the true tanh, for every float. It
    inlines, for the soft clips that sit on every feedback path of the shimmer.

    The method is CORE-MATH's binary32 tanh (Alexei Sibidanov, MIT licence): a rational
    function of degree 15/14 evaluated in double, whose error is small enough that rounding it
    once to float is always right; tiny and large arguments take short cuts. Being correctly
    rounded, it gives what glibc 2.41 and later give. Older glibc's own float tanh is off by up
    to 2 ulp (in about 3 % of floats), so against that library the bound is 2 ulp; the tests
    measure both. */
namespace correctlyRoundedTanhMethod
{
    /** Biased exponents: below 2⁻²⁵ the result is x itself; below 2⁻¹² it is x − x³/3. */
    constexpr int exponentOfTiny = 102;
    constexpr int exponentOfSmall = 115;
    constexpr int exponentOfNonFinite = 0xff;

    /** |x| above this (≈ 9.01, as bits) rounds to ±1. */
    constexpr std::uint32_t saturatingBits = 0x41102cb3u;

    /** The same bounds as magnitudes: 2⁻²⁵, 2⁻¹² and the float whose bits are saturatingBits. */
    constexpr float tinyMagnitude = 0x1p-25f;
    constexpr float smallMagnitude = 0x1p-12f;
    constexpr float saturatingMagnitude = 0x1.205966p+3f;

    constexpr float minusOneThird = -0x1.555556p-2f;
    constexpr float belowOne = 0x1p-25f;

    /** Numerator and denominator, in powers of x². */
    constexpr double n[8] { 0x1p+0, 0x1.30877b8b72d33p-3, 0x1.694aa09ae9e5ep-8, 0x1.4101377abb729p-14,
                            0x1.e0392b1db0018p-22, 0x1.2533756e546f7p-30, 0x1.d62e5abe6ae8ap-41, 0x1.b06be534182dep-54 };
    constexpr double d[8] { 0x1p+0, 0x1.ed99131b0ebeap-2, 0x1.0d27ed6c95a69p-5, 0x1.7cbdaca0e9fccp-11,
                            0x1.b4e60b892578ep-18, 0x1.a6f707c5c71abp-26, 0x1.35a8b6e2cd94cp-35, 0x1.ca8230677aa01p-47 };
    /** c[0] + c[1]·z² + … + c[7]·z¹⁴, in pairs, then pairs of pairs. */
    inline double inSquares (const double (&c)[8], double z2, double z4, double z8) noexcept
    {
        auto p0 = c[0] + z2 * c[1];
        const auto p2 = c[2] + z2 * c[3];
        auto p4 = c[4] + z2 * c[5];
        const auto p6 = c[6] + z2 * c[7];
        p0 += z4 * p2;
        p4 += z4 * p6;
        return p0 + z8 * p4;
    }

    struct Quotient
    {
        double numerator, denominator;
    };

#if defined(__GNUC__)
    /** inSquares() of n and of d at once, side by side in the two lanes of a vector; each lane
        takes the steps inSquares() takes, so each sum is the same double. */
    inline Quotient bothInSquares (double z2, double z4, double z8) noexcept
    {
        using Pair = double __attribute__ ((vector_size (16)));
        const auto coefficients = [] (int k) { return Pair { n[k], d[k] }; };
        const Pair x2 { z2, z2 }, x4 { z4, z4 }, x8 { z8, z8 };

        auto p0 = coefficients (0) + x2 * coefficients (1);
        const auto p2 = coefficients (2) + x2 * coefficients (3);
        auto p4 = coefficients (4) + x2 * coefficients (5);
        const auto p6 = coefficients (6) + x2 * coefficients (7);
        p0 += x4 * p2;
        p4 += x4 * p6;
        const auto sums = p0 + x8 * p4;
        return { sums[0], sums[1] };
    }
#else
    inline Quotient bothInSquares (double z2, double z4, double z8) noexcept
    {
        return { inSquares (n, z2, z4, z8), inSquares (d, z2, z4, z8) };
    }
#endif
} // namespace correctlyRoundedTanhMethod

inline float correctlyRoundedTanh (float x) noexcept
{
    using namespace correctlyRoundedTanhMethod;

    std::uint32_t bits = 0;
    std::memcpy (&bits, &x, sizeof bits);
    const auto exponent = (int) ((bits >> 23) & 0xff);

    if (exponent == exponentOfNonFinite)
        return std::tanh (x);   // ±1 for ±∞, NaN for NaN

    if (exponent < exponentOfSmall)
    {
        if (exponent < exponentOfTiny)
            return x;

        // x + x · (−x²/3) with one rounding: the product of two floats is exact in double, and
        // the rounding of the sum to double never lands on a float's midpoint here (checked for
        // every float of this range against a fused multiply-add).
        const auto cubicTerm = minusOneThird * (x * x);
        return (float) ((double) x * (double) cubicTerm + (double) x);
    }

    if ((bits << 1) > (saturatingBits << 1))
        return std::copysign (1.0f, x) - std::copysign (belowOne, x);

    const double z = x;
    const auto z2 = z * z;
    const auto z4 = z2 * z2;
    const auto z8 = z4 * z4;

    const auto sums = bothInSquares (z2, z4, z8);
    return (float) (z * sums.numerator / sums.denominator);
}

} // namespace halcyne
