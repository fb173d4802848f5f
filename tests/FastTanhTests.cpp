// The inlined tanh over every float the shimmer's soft clips and the tape can meet (all of them):
// correctly rounded against a double reference, and within the library's own error of the
// library. Every float is checked offline by tools/tanh-check; here a sweep across every range,
// whole ranges where the method changes, and each entry of its table.
#include <gtest/gtest.h>

#include "FloatUlps.h"
#include "dsp/primitives/FastTanh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace
{
float fromBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

/** The correctly rounded float of tanh x, or NaN where the double tanh sits too near the middle
    of two floats for its own error to tell. */
float referenceTanh (float x)
{
    const auto t = std::tanh ((double) x);
    const auto margin = std::abs (t) * 0x1p-50;
    const auto below = (float) (t - margin), above = (float) (t + margin);
    return below < above || below > above ? std::numeric_limits<float>::quiet_NaN() : below;
}

/** Every float whose bits are a multiple of the stride, both signs. */
template <typename Check>
void forEveryStrideFloat (std::uint32_t stride, Check&& check)
{
    for (std::uint64_t bits = 0; bits < 0x7f800000u; bits += stride)
    {
        check (fromBits ((std::uint32_t) bits));
        check (-fromBits ((std::uint32_t) bits));
    }
}
} // namespace

TEST (CorrectlyRoundedTanh, IsTheNearestFloatEverywhere)
{
    std::int64_t checked = 0, worst = 0;

    forEveryStrideFloat (61, [&] (float x)
    {
        const auto expected = referenceTanh (x);
        if (std::isnan (expected))
            return;

        ++checked;
        worst = std::max (worst, ulpsApart (halcyne::correctlyRoundedTanh (x), expected));
    });

    RecordProperty ("floats_checked", (int) checked);
    EXPECT_GT (checked, 50'000'000);
    EXPECT_EQ (worst, 0) << "ulps from the correctly rounded tanh";
}

TEST (CorrectlyRoundedTanh, TinyArgumentsAreTheirOwnTanh)
{
    // Below 2⁻¹² x − tanh x is under half an ulp of x: every float of 2⁻²⁵ ≤ |x| < 2⁻¹².
    for (std::uint32_t bits = 102u << 23; bits < 115u << 23; ++bits)
        for (const auto x : { fromBits (bits), -fromBits (bits) })
            ASSERT_EQ (halcyne::correctlyRoundedTanh (x), x) << std::hexfloat << x;
}

TEST (CorrectlyRoundedTanh, EveryFloatWhereTheMethodChanges)
{
    // The first binade past the tiny short cut, and the one that holds the saturating bound.
    std::int64_t checked = 0, worst = 0;
    for (const auto firstBits : { 115u << 23, 130u << 23 })
        for (auto bits = firstBits; bits < firstBits + (1u << 23); ++bits)
            for (const auto x : { fromBits (bits), -fromBits (bits) })
            {
                const auto expected = referenceTanh (x);
                if (std::isnan (expected))
                    continue;
                ++checked;
                worst = std::max (worst, ulpsApart (halcyne::correctlyRoundedTanh (x), expected));
            }

    EXPECT_GT (checked, 33'000'000);
    EXPECT_EQ (worst, 0) << "ulps from the correctly rounded tanh";
}

TEST (CorrectlyRoundedTanh, AtAndBesideEveryStepOfItsTable)
{
    // tanh of each multiple of 1/32 comes from the table alone; its neighbours add the series.
    for (int j = 0; j <= 288; ++j)
    {
        const auto step = (float) j / 32.0f;
        for (const auto x : { std::nextafter (step, 0.0f), step, std::nextafter (step, 10.0f) })
        {
            const auto expected = referenceTanh (x);
            if (! std::isnan (expected))
            {
                EXPECT_EQ (halcyne::correctlyRoundedTanh (x), expected) << std::hexfloat << x;
            }
        }
    }
}

TEST (CorrectlyRoundedTanh, IsOddAndNeverFallsFromFloatToFloat)
{
    // Every float from the tiny short cut to past saturation, in order.
    auto previous = halcyne::correctlyRoundedTanh (fromBits ((115u << 23) - 1));
    for (std::uint32_t bits = 115u << 23; bits < (131u << 23); ++bits)
    {
        const auto x = fromBits (bits);
        const auto t = halcyne::correctlyRoundedTanh (x);
        ASSERT_GE (t, previous) << std::hexfloat << x;
        ASSERT_EQ (halcyne::correctlyRoundedTanh (-x), -t) << std::hexfloat << x;
        previous = t;
    }

    forEveryStrideFloat (997, [] (float x)
    {
        const auto t = halcyne::correctlyRoundedTanh (x), minusT = halcyne::correctlyRoundedTanh (-x);
        ASSERT_EQ (std::signbit (t), ! std::signbit (minusT)) << std::hexfloat << x;
        ASSERT_EQ (std::abs (t), std::abs (minusT)) << std::hexfloat << x;
    });
}

TEST (CorrectlyRoundedTanh, StaysWithinTheLibrarysOwnErrorOfTheLibrary)
{
    std::int64_t worst = 0;
    forEveryStrideFloat (61, [&] (float x) { worst = std::max (worst, ulpsApart (halcyne::correctlyRoundedTanh (x), std::tanh (x))); });

    RecordProperty ("largest_ulps_from_library", (int) worst);
    EXPECT_LE (worst, 2);
}

TEST (CorrectlyRoundedTanh, NonFiniteAndExtremeArguments)
{
    const auto infinity = std::numeric_limits<float>::infinity();

    EXPECT_EQ (halcyne::correctlyRoundedTanh (infinity), 1.0f);
    EXPECT_EQ (halcyne::correctlyRoundedTanh (-infinity), -1.0f);
    EXPECT_TRUE (std::isnan (halcyne::correctlyRoundedTanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (halcyne::correctlyRoundedTanh (0.0f), 0.0f);
    EXPECT_TRUE (std::signbit (halcyne::correctlyRoundedTanh (-0.0f)));
    EXPECT_EQ (halcyne::correctlyRoundedTanh (1.0e30f), 1.0f);
    EXPECT_EQ (halcyne::correctlyRoundedTanh (-20.0f), -1.0f);
    EXPECT_EQ (halcyne::correctlyRoundedTanh (1.0e-30f), 1.0e-30f);

    const auto largest = std::numeric_limits<float>::max();
    const auto smallestSubnormal = std::numeric_limits<float>::denorm_min();
    EXPECT_EQ (halcyne::correctlyRoundedTanh (largest), 1.0f);
    EXPECT_EQ (halcyne::correctlyRoundedTanh (-largest), -1.0f);
    EXPECT_EQ (halcyne::correctlyRoundedTanh (smallestSubnormal), smallestSubnormal);
    EXPECT_EQ (halcyne::correctlyRoundedTanh (-smallestSubnormal), -smallestSubnormal);
    EXPECT_TRUE (std::isnan (halcyne::correctlyRoundedTanh (-std::numeric_limits<float>::quiet_NaN())));

    // Either side of the short cuts: 2⁻¹² and 13 ln 2.
    for (const auto bound : { 0x1p-12f, 9.01091f })
        for (const auto x : { std::nextafter (bound, 0.0f), bound, std::nextafter (bound, 20.0f) })
            for (const auto signedX : { x, -x })
            {
                const auto expected = referenceTanh (signedX);
                if (! std::isnan (expected))
                {
                    EXPECT_EQ (halcyne::correctlyRoundedTanh (signedX), expected) << std::hexfloat << signedX;
                }
            }
}
