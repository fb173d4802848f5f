#pragma once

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
    multiply-add, so the batched kernels (simd/SineBatch.h) give the same float on every
    instruction set. The result is within maxUlps of the correctly rounded sine over |x| ≤ 4π;
    the tests measure it over each domain the code uses. */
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

    /** x less a whole number of half turns, in [−π/2, π/2], negated when that number is odd:
        sin x = sin (folded (x)). */
    inline double folded (double x) noexcept
    {
        const auto shifted = x * inversePi + roundingShift;
        const auto turns = shifted - roundingShift;
        const auto r = (x - turns * piHigh) - turns * piLow;

        // The lowest bit of shifted is the parity of turns (1.5 · 2⁵² is even).
        std::uint64_t shiftedBits, rBits;
        std::memcpy (&shiftedBits, &shifted, sizeof shiftedBits);
        std::memcpy (&rBits, &r, sizeof rBits);
        rBits ^= shiftedBits << 63;

        double result;
        std::memcpy (&result, &rBits, sizeof result);
        return result;
    }

    /** sin r for a folded r. */
    inline float sineOfFolded (float r) noexcept
    {
        const auto r2 = r * r;
        auto p = s9;
        p = p * r2 + s7;
        p = p * r2 + s5;
        p = p * r2 + s3;
        return r + r * r2 * p;
    }
} // namespace fastSine

/** sin x for |x| ≤ 4π, to float precision (see fastSine). */
inline float sineToFloat (double x) noexcept
{
    return fastSine::sineOfFolded ((float) fastSine::folded (x));
}

/** The sine window over a grain, sin (π · position / length), given 1 / length, for a position
    in [0, length]. The window is symmetric about the middle of the grain: past the middle it is
    taken at the mirrored position, so that its argument stays in [0, π/2] and needs no fold.
    (1 − u is exact for u ≥ ½, and keeps the window's relative precision next to the far end.) */
inline float windowToFloat (double position, double inverseLength) noexcept
{
    const auto u = position * inverseLength;
    const auto fromNearerEnd = 1.0 - u < u ? 1.0 - u : u;
    return fastSine::sineOfFolded ((float) (fastSine::pi * fromNearerEnd));
}

} // namespace halcyne
