#pragma once

#include <cmath>

namespace halcyne
{

/** A sine that inlines, for the LFOs and grain windows that take a few hundred sines a sample.

    sine (double) agrees with std::sin to within 2⁻³⁷ of the result over |x| ≤ 4π: the odd Taylor
    series to the 15th power, after the argument is folded to [−π/2, π/2] by a multiple of π
    taken in two parts (Cody–Waite), so that arguments near π and 2π keep their full relative
    precision. That is far finer than a float, so rounded to float it is the library's float
    except where the value sits almost exactly between two floats. sineToFloat spots those rare
    cases (about one in a thousand) and asks the library: it gives the library's float every
    time. The tests measure both bounds over each domain the code uses.

    There is no float-argument version here: the library's own float sine is not correctly
    rounded (it is off by up to 0.56 ulp), so no closer polynomial can match it lane for lane.
    floatSines (simd/SineBatch.h) follows glibc's own float algorithm instead. */
namespace fastSine
{
    /** Largest |x| for which the agreement is measured. */
    constexpr double domainLimitRadians = 4.0 * 3.141592653589793;

    /** Adding and taking away 1.5 · 2⁵² rounds a double below 2⁵¹ to a whole number, on any
        instruction set. */
    constexpr double roundingShift = 6755399441055744.0;

    constexpr double pi = 3.141592653589793;               // as juce::MathConstants<double>::pi
    constexpr double inversePi = 0.318309886183790671538;
    constexpr double piHigh = 3.141592653589793116;       // π rounded to double
    constexpr double piLow = 1.2246467991473532e-16;       // π − piHigh

    /** 1/3!, 1/5!, …, 1/15!, alternating in sign. */
    constexpr double c3 = -1.0 / 6.0;
    constexpr double c5 = 1.0 / 120.0;
    constexpr double c7 = -1.0 / 5040.0;
    constexpr double c9 = 1.0 / 362880.0;
    constexpr double c11 = -1.0 / 39916800.0;
    constexpr double c13 = 1.0 / 6227020800.0;
    constexpr double c15 = -1.0 / 1307674368000.0;
} // namespace fastSine

/** sin x for |x| ≤ 4π (see fastSine). */
inline double sine (double x) noexcept
{
    using namespace fastSine;

    // Rounds to the nearest whole number of half turns.
    const auto turns = (x * inversePi + roundingShift) - roundingShift;
    const auto r = (x - turns * piHigh) - turns * piLow;   // in [−π/2, π/2]
    const auto r2 = r * r;

    auto p = c15;
    p = p * r2 + c13;
    p = p * r2 + c11;
    p = p * r2 + c9;
    p = p * r2 + c7;
    p = p * r2 + c5;
    p = p * r2 + c3;
    const auto s = r + r * r2 * p;

    // An odd number of half turns flips the sign.
    return (static_cast<long long> (turns) & 1) != 0 ? -s : s;
}

namespace fastSine
{
    /** The polynomial's error, with a margin, relative to the result: 2⁻³⁵. The series' own
        error is below 2⁻³⁷ at ±π/2, where it is largest. */
    constexpr double roundingGuard = 2.9103830456733704e-11;
} // namespace fastSine

/** sin x for |x| ≤ 4π rounded to float: always the float (float) std::sin (x) gives. Near the
    middle of two floats, where the polynomial could round the other way, it asks the library. */
inline float sineToFloat (double x) noexcept
{
    // The true sine lies within the guard of s. When both ends of that interval round to the
    // same float, so do the true sine and the library's; otherwise the library decides.
    const auto s = sine (x);
    const auto margin = fastSine::roundingGuard * std::abs (s);
    const auto below = (float) (s - margin);
    const auto above = (float) (s + margin);
    return below < above || below > above ? (float) std::sin (x) : below;
}

} // namespace halcyne
