#pragma once

#include "dsp/simd/KernelInline.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace halcyne
{

/** A sine to float precision that inlines, for the LFOs and grain windows that take a few
    hundred sines a sample.

    The argument is folded in double to [−π/2, π/2] by the nearest whole number of half turns,
    taken away in two parts (Cody–Waite) so that arguments near π and 2π keep their full relative
    precision; an odd number of half turns flips the sign of the folded argument. Rounded to
    float, it goes through an odd polynomial of the ninth degree, a minimax fit of the sine's
    relative error on [−π/2, π/2] (0.1 float ulp), in float.

    Every step is a single rounded addition or multiplication in a fixed order, with no fused
    multiply-add. The batched kernels (simd/SineKernel.h) run these very templates over xsimd
    batches, so every instruction set gives the float the scalar call gives. The result is within
    maxUlps of the correctly rounded sine over |x| ≤ 4π; the tests measure it over each domain the
    code uses. It is the one sine of every LFO, wobble and grain window. */
namespace fastSine
{
    /** Largest |x| for which the agreement is measured. */
    constexpr double domainLimitRadians = 4.0 * 3.141592653589793;

    /** Largest distance from the correctly rounded float sine, in float ulps, over the domain. */
    constexpr int maxUlps = 2;

    /** Adding 1.5 · 2⁵² to a double below 2⁵¹ in size rounds it to a whole number, which the
        sum holds in its lowest bits; taking it away again leaves that whole number. */
    constexpr double roundingShift = 6755399441055744.0;

    constexpr double pi = 3.141592653589793;               // as juce::MathConstants<double>::pi
    constexpr double inversePi = 0.318309886183790671538;
    constexpr double piHigh = 3.141592653589793116;       // π rounded to double
    constexpr double piLow = 1.2246467991473532e-16;       // π − piHigh

    /** sin r ≈ r + r³ · (s3 + r² · (s5 + r² · (s7 + r² · s9))) on [−π/2, π/2]. */
    constexpr float s3 = -0x1.55554cp-3f;
    constexpr float s5 = 0x1.110ed4p-7f;
    constexpr float s7 = -0x1.9f6ffep-13f;
    constexpr float s9 = 0x1.5dbdf0p-19f;

    /** −r where the lowest bit of shifted is set: the sign flip of an odd number of half turns.
        The one step of the sine that is written apart for a single double and for a batch. */
    inline double negatedWhereOdd (double r, double shifted) noexcept
    {
        std::uint64_t shiftedBits, rBits;
        std::memcpy (&shiftedBits, &shifted, sizeof shiftedBits);
        std::memcpy (&rBits, &r, sizeof rBits);
        rBits ^= shiftedBits << 63;

        double result;
        std::memcpy (&result, &rBits, sizeof result);
        return result;
    }

    template <class Arch>
    HALCYNE_KERNEL_INLINE xsimd::batch<double, Arch> negatedWhereOdd (const xsimd::batch<double, Arch>& r,
                                                                     const xsimd::batch<double, Arch>& shifted) noexcept
    {
        using Bits = xsimd::batch<std::uint64_t, Arch>;
        return xsimd::bitwise_cast<xsimd::batch<double, Arch>> (xsimd::bitwise_cast<Bits> (r)
                                                                ^ (xsimd::bitwise_cast<Bits> (shifted) << 63));
    }

    /** x less a whole number of half turns, in [−π/2, π/2], negated when that number is odd:
        sin x = sin (folded (x)). Doubles is double or a batch of doubles: the batched kernels run
        these very steps, so every lane gives what the scalar call gives. */
    template <typename Doubles>
    HALCYNE_KERNEL_INLINE Doubles folded (const Doubles& x) noexcept
    {
        const Doubles shift (roundingShift);
        const Doubles shifted = x * Doubles (inversePi) + shift;
        const Doubles turns = shifted - shift;
        const Doubles r = (x - turns * Doubles (piHigh)) - turns * Doubles (piLow);

        // The lowest bit of shifted is the parity of turns (1.5 · 2⁵² is even).
        return negatedWhereOdd (r, shifted);
    }

    /** sin r, in float, for a folded r rounded to float; Floats is float or a batch of floats. */
    template <typename Floats>
    HALCYNE_KERNEL_INLINE Floats sineOfFolded (const Floats& r) noexcept
    {
        const Floats r2 = r * r;
        Floats p (s9);
        p = p * r2 + Floats (s7);
        p = p * r2 + Floats (s5);
        p = p * r2 + Floats (s3);
        return r + r * r2 * p;
    }

    /** The sine window's angle over a grain: π times the position's share of the grain from its
        nearer end, for u = position / length in [0, 1]. Past the middle the window is taken at the
        mirrored position, so that its angle stays in [0, π/2] and needs no fold. (1 − u is exact
        for u ≥ ½, and keeps the window's relative precision next to the far end.) */
    template <typename Doubles>
    HALCYNE_KERNEL_INLINE Doubles windowAngle (const Doubles& u) noexcept
    {
        using std::min;   // a batch finds xsimd's by its type
        return Doubles (pi) * min (Doubles (1.0) - u, u);
    }
} // namespace fastSine

/** sin x for |x| ≤ 4π, to float precision (see fastSine). */
inline float sineToFloat (double x) noexcept
{
    return fastSine::sineOfFolded ((float) fastSine::folded (x));
}

/** cos x = sin (x + π/2), for −4.5π ≤ x ≤ 3.5π, to float precision (see fastSine). The quarter
    turn is added in double, an absolute error near 10⁻¹⁶ that stays far below a float ulp of
    the cosine wherever a float x can put it. */
inline float cosineToFloat (double x) noexcept
{
    return sineToFloat (x + 0.5 * fastSine::pi);
}

/** cos (2π u) for u in [0, 1], to float precision (see fastSine), for shapes that follow a
    cycle's phase: cos (2π u) = −sin (π/2 − 2π |u − ½|), whose angle is already in [−π/2, π/2]
    and so needs no fold. The angle is taken in double from the exact u − ½. */
inline float cosineOfTurn (float u) noexcept
{
    const auto fromMiddle = std::abs ((double) u - 0.5);
    return -fastSine::sineOfFolded ((float) (0.5 * fastSine::pi - 2.0 * fastSine::pi * fromMiddle));
}

struct SineAndCosine
{
    float sine = 0.0f, cosine = 1.0f;
};

/** sin and cos of an angle in [0, π/2], to float precision (see fastSine), for equal-power pans
    and blends: the angle needs no fold, and its cosine is the sine of π/2 − angle, taken in
    double (exact but for the rounding of π/2, far below a float ulp of the cosine). */
inline SineAndCosine quarterTurnSineAndCosine (float angle) noexcept
{
    return { fastSine::sineOfFolded (angle), fastSine::sineOfFolded ((float) (0.5 * fastSine::pi - (double) angle)) };
}

/** The sine window over a grain, sin (π · position / length), given 1 / length, for a position
    in [0, length]. */
inline float windowToFloat (double position, double inverseLength) noexcept
{
    return fastSine::sineOfFolded ((float) fastSine::windowAngle (position * inverseLength));
}

} // namespace halcyne
