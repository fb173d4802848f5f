#pragma once

#include "dsp/primitives/TanhSteps.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace halcyne
{

/** tanh of a float, correctly rounded: the float nearest the true tanh, for every float, the
    same on every machine. It inlines, for the soft clips on every feedback path of the shimmer
    and the tape saturation of the delay.

    In double, for a = |x|: a = s + d with s the nearest multiple of 1/32 and |d| ≤ 1/64, both
    exact; tanh s comes from a table (TanhSteps.h), tanh d from its odd Taylor series (the
    coefficients are Bernoulli numbers, 2^{2n}(2^{2n} − 1) B_{2n} / (2n)!), and the addition
    formula tanh (s + d) = (tanh s + tanh d) / (1 + tanh s · tanh d) joins them. Both tanh s and
    tanh d are at least 0, or tanh d is at most half of tanh s, so nothing cancels. Every step
    is one rounded addition or multiplication in a fixed order, then one rounding to float.

    Short cuts: below 2⁻¹², x − tanh x < x³/3 is under half an ulp of x, so the answer is x;
    from 13 ln 2 on, 1 − tanh x < 2e^{−2x} ≤ 2⁻²⁵ is under half an ulp below 1, so the answer
    is ±1. The sign is put back at the end (tanh is odd).

    The double is within a few double ulps of the true tanh, which decides the rounding to
    float but where the true value lies that close to the middle of two floats. Every float
    was checked against a reference of higher precision (tools/tanh-check/ExhaustiveTanh.cpp). */
namespace tanhMethod
{
    constexpr double tinyMagnitude = 0x1p-12;
    constexpr double saturatingMagnitude = 13.0 * 0x1.62e42fefa39efp-1;

    /** Adding 1.5 · 2⁴⁷ to a double below 2⁴⁶ rounds it to a multiple of 1/32, which then
        sits in the low bits of the sum. */
    constexpr double stepRoundingShift = 0x1.8p+47;

    /** tanh d = d − d³/3 + 2d⁵/15 − 17d⁷/315 + …; for |d| ≤ 1/64 the rest is below 2⁻⁵³ of it. */
    constexpr double cubic = -1.0 / 3.0;
    constexpr double quintic = 2.0 / 15.0;
    constexpr double septic = -17.0 / 315.0;

    /** tanh of a float magnitude in [2⁻¹², 13 ln 2), in double (see above). */
    inline double tanhOfMagnitude (double a) noexcept
    {
        const auto shifted = a + stepRoundingShift;
        const auto step = shifted - stepRoundingShift;
        const auto d = a - step;

        std::uint64_t shiftedBits = 0;
        std::memcpy (&shiftedBits, &shifted, sizeof shiftedBits);
        const auto tanhS = tanhOfStep[(std::uint32_t) shiftedBits];

        const auto d2 = d * d;
        const auto d4 = d2 * d2;
        const auto tanhD = d + (d * d2) * ((cubic + d2 * quintic) + d4 * septic);

        return (tanhS + tanhD) / (1.0 + tanhS * tanhD);
    }
} // namespace tanhMethod

inline float correctlyRoundedTanh (float x) noexcept
{
    using namespace tanhMethod;

    const auto a = (double) std::abs (x);

    if (a < tinyMagnitude)
        return x;   // keeps −0
    if (! (a < saturatingMagnitude))
        return std::isnan (x) ? x : std::copysign (1.0f, x);

    return std::copysign ((float) tanhOfMagnitude (a), x);
}

} // namespace halcyne
