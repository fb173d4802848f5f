// The inlined sine against the library, over every domain the DSP feeds it, in float ulps from
// the correctly rounded sine.
#include <gtest/gtest.h>

#include "FloatUlps.h"
#include "dsp/primitives/FastSine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;

/** The double sine rounded to float: the correctly rounded float but for a double rounding,
    which can be half an ulp off. The argument is folded by the nearest quarter turn first, with
    a half pi in three parts whose products with the few turns used here are exact, so the
    library computes on at most an eighth of a turn: there every C library is accurate, while
    x87's fsin (Windows' runtime) loses its digits near the multiples of pi. */
double accurateSine (double x)
{
    constexpr double halfPiHigh = 1.57079632673412561417e+00;   // 33 significant bits
    constexpr double halfPiMiddle = 6.07710050630396597660e-11; // the next 33
    constexpr double halfPiLow = 2.02226624879595063154e-21;    // the rest
    const auto turns = std::nearbyint (x / (pi / 2));
    const auto r = ((x - turns * halfPiHigh) - turns * halfPiMiddle) - turns * halfPiLow;

    switch (((long) turns % 4 + 4) % 4)
    {
        case 0:  return std::sin (r);
        case 1:  return std::cos (r);
        case 2:  return -std::sin (r);
        default: return -std::cos (r);
    }
}

float referenceSine (double x)
{
    return (float) accurateSine (x);
}

struct Domain
{
    const char* usedBy;
    double low, high;   // inclusive
};

std::int64_t largestUlps (const Domain& domain)
{
    constexpr long steps = 4'000'000;
    std::int64_t largest = 0;

    auto check = [&largest] (double x)
    { largest = std::max (largest, ulpsApart (halcyne::sineToFloat (x), referenceSine (x))); };

    for (long i = 0; i <= steps; ++i)
        check (domain.low + (domain.high - domain.low) * (double) i / (double) steps);

    // The places a folded argument is most fragile: either side of every quarter turn.
    for (int quarter = -16; quarter <= 16; ++quarter)
    {
        const auto edge = quarter * pi / 2;
        auto below = edge, above = edge;

        for (int k = 0; k < 64; ++k, below = std::nextafter (below, -100.0), above = std::nextafter (above, 100.0))
            for (const auto x : { below, above })
                if (x >= domain.low && x <= domain.high)
                    check (x);
    }

    return largest;
}
} // namespace

TEST (FastSine, IsWithinItsUlpsOfTheSineOverEveryDomain)
{
    const Domain domains[] {
        { "LFO phases, 0 to a full turn", 0.0, 2.0 * pi },
        { "grain windows, 0 to half a turn", 0.0, pi },
        { "negative arguments", -2.0 * pi, 0.0 },
        { "up to the measured limit", -halcyne::fastSine::domainLimitRadians, halcyne::fastSine::domainLimitRadians },
    };

    for (const auto& d : domains)
    {
        SCOPED_TRACE (d.usedBy);
        const auto ulps = largestUlps (d);
        EXPECT_LE (ulps, halcyne::fastSine::maxUlps);
        RecordProperty (std::string ("float_ulps ") + d.usedBy, (int) ulps);
    }
}

TEST (FastSine, ThePolynomialIsWithinItsUlpsForEveryFoldedFloat)
{
    // Every 29th float of [0, π/2] (the sine is odd, and so is the polynomial, term by term).
    const auto quarterTurn = (float) (pi / 2);
    std::uint32_t last = 0;
    std::memcpy (&last, &quarterTurn, sizeof last);
    std::int64_t largest = 0;

    for (std::uint32_t bits = 0; bits <= last; bits += 29)
    {
        float r = 0.0f;
        std::memcpy (&r, &bits, sizeof r);
        const auto sine = halcyne::fastSine::sineOfFolded (r);
        largest = std::max (largest, ulpsApart (sine, referenceSine ((double) r)));
        ASSERT_EQ (halcyne::fastSine::sineOfFolded (-r), -sine) << r;
    }

    EXPECT_LE (largest, halcyne::fastSine::maxUlps);
    RecordProperty ("float_ulps", (int) largest);
}

TEST (FastSine, GrainWindowsAreWithinTheirUlpsAcrossTheGrainAndAtBothEnds)
{
    // A head sits in [0, size − 0.001]: swept across the grain (both halves, and the middle,
    // where the window turns to its mirror), and next to either end, where the window is tiny
    // and must still be within its ulps, relative to its own size.
    std::int64_t largest = 0;
    std::mt19937_64 random (17);

    for (const auto size : { 1.0f, 480.0f, 3360.0f, 3361.5f, 9600.0f, 19200.0f })
    {
        const auto inverseLength = 1.0 / (double) size;
        const auto last = (double) size - 0.001;
        std::uniform_real_distribution<double> anywhere (0.0, last);
        std::vector<double> positions { 0.0, 1.0e-6, 0.001, 0.5, 1.0, (double) size * 0.25, (double) size * 0.5,
                                        std::nextafter ((double) size * 0.5, 0.0), std::nextafter ((double) size * 0.5, last),
                                        (double) size - 1.0, (double) size - 0.5, last };

        for (int i = 0; i < 20000; ++i)
            positions.push_back (anywhere (random));

        for (const auto position : positions)
        {
            if (position < 0.0 || position > last)
                continue;

            const auto window = halcyne::windowToFloat (position, inverseLength);
            largest = std::max (largest, ulpsApart (window, referenceSine (pi * position / (double) size)));
        }
    }

    EXPECT_LE (largest, halcyne::fastSine::maxUlps);
    RecordProperty ("float_ulps", (int) largest);
}

TEST (FastSine, ZeroAndNaNPassThrough)
{
    EXPECT_EQ (halcyne::sineToFloat (0.0), 0.0f);
    EXPECT_TRUE (std::isnan (halcyne::sineToFloat (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (halcyne::sineToFloat (std::numeric_limits<double>::infinity())));
}

TEST (FastSine, TheCosineIsWithinTheSinesUlpsWhereTheDspTakesIt)
{
    const Domain domains[] {
        { "filter coefficients, 0 to half a turn", 0.0, pi },
    };

    for (const auto& d : domains)
    {
        SCOPED_TRACE (d.usedBy);
        constexpr long steps = 2'000'000;
        std::int64_t largest = 0;
        for (long i = 0; i <= steps; ++i)
        {
            // Float arguments, as the DSP gives it.
            const auto x = (double) (float) (d.low + (d.high - d.low) * (double) i / (double) steps);
            largest = std::max (largest, ulpsApart (halcyne::cosineToFloat (x), (float) std::cos ((long double) x)));
        }
        EXPECT_LE (largest, halcyne::fastSine::maxUlps);
        RecordProperty (std::string ("float_ulps ") + d.usedBy, (int) largest);
    }
}

TEST (FastSine, QuarterTurnSinesAndCosinesAreWithinTheSinesUlps)
{
    // Equal-power pans and blends: float angles from 0 to a quarter turn, both ends included.
    constexpr long steps = 2'000'000;
    const auto quarterTurn = (float) (pi / 2.0);
    std::int64_t largestSine = 0, largestCosine = 0;

    for (long i = 0; i <= steps; ++i)
    {
        const auto angle = std::min (quarterTurn, (float) ((double) quarterTurn * (double) i / (double) steps));
        const auto sides = halcyne::quarterTurnSineAndCosine (angle);
        largestSine = std::max (largestSine, ulpsApart (sides.sine, (float) std::sin ((long double) angle)));
        largestCosine = std::max (largestCosine, ulpsApart (sides.cosine, (float) std::cos ((long double) angle)));
    }

    EXPECT_LE (largestSine, halcyne::fastSine::maxUlps);
    EXPECT_LE (largestCosine, halcyne::fastSine::maxUlps);
    EXPECT_EQ (halcyne::quarterTurnSineAndCosine (0.0f).sine, 0.0f);
    EXPECT_EQ (halcyne::quarterTurnSineAndCosine (0.0f).cosine, 1.0f);
    RecordProperty ("float_ulps sine", (int) largestSine);
    RecordProperty ("float_ulps cosine", (int) largestCosine);
}

TEST (FastSine, TheCosineOfATurnIsWithinTheSinesUlps)
{
    // The gate's sine shape: float phases over a whole cycle, both ends included.
    // Next to the zeros at a quarter and three quarters of a turn a float ulp of the result
    // is far below the error of any float phase; there the distance is taken absolutely, in
    // ulps of 2⁻²⁰ (the shape's gain is 1 + cos).
    constexpr long steps = 4'000'000;
    constexpr long double exactPi = 3.141592653589793238462643383279502884L;
    constexpr float smallest = 0x1p-20f;
    std::int64_t largest = 0;
    long double largestNearZero = 0.0L;

    for (long i = 0; i <= steps; ++i)
    {
        const auto u = (float) ((double) i / (double) steps);
        const auto exact = std::cos (2.0L * exactPi * (long double) u);
        const auto ours = halcyne::cosineOfTurn (u);

        if (std::abs (exact) >= (long double) smallest)
            largest = std::max (largest, ulpsApart (ours, (float) exact));
        else
            largestNearZero = std::max (largestNearZero, std::abs ((long double) ours - exact));
    }

    EXPECT_LE (largest, halcyne::fastSine::maxUlps);
    EXPECT_LE (largestNearZero, (long double) halcyne::fastSine::maxUlps * (long double) smallest * 0x1p-23L);
    EXPECT_EQ (halcyne::cosineOfTurn (0.0f), 1.0f);
    EXPECT_EQ (halcyne::cosineOfTurn (0.5f), -1.0f);
    EXPECT_EQ (halcyne::cosineOfTurn (1.0f), 1.0f);
    RecordProperty ("float_ulps", (int) largest);
}
