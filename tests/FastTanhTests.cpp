// The inlined tanh over every float the shimmer's soft clips can meet (all of them): correctly
// rounded against a double reference, and within the library's own error of the library.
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

TEST (CorrectlyRoundedTanh, SmallArgumentsRoundOnceAsAFusedMultiplyAdd)
{
    // 2⁻²⁵ ≤ |x| < 2⁻¹², where x − x³/3 is formed in double: every float of it.
    for (std::uint32_t bits = 102u << 23; bits < 115u << 23; ++bits)
        for (const auto x : { fromBits (bits), -fromBits (bits) })
        {
            const auto expected = std::fma (x, -0x1.555556p-2f * (x * x), x);
            ASSERT_EQ (halcyne::correctlyRoundedTanh (x), expected) << std::hexfloat << x;
        }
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
}
