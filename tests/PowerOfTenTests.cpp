// The inlined powers of ten over the exponents the air layer's tilt takes: correctly rounded
// against a long-double reference, and at most a float from the library's powf.
#include <gtest/gtest.h>

#include "FloatUlps.h"
#include "dsp/primitives/PowerOfTen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
float fromBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

/** The correctly rounded float of 10^y, or NaN where the long-double power sits too near the
    middle of two floats for its own error to tell. */
float referencePower (float y)
{
    const auto p = std::pow (10.0L, (long double) y);
    const auto margin = p * 0x1p-58L;
    const auto below = (float) (p - margin), above = (float) (p + margin);
    return below < above || below > above ? std::numeric_limits<float>::quiet_NaN() : below;
}

/** Every float from 0 up to the largest exponent whose bits are a multiple of the stride, and
    the largest itself, both signs. */
template <typename Check>
void forEveryStrideExponent (std::uint32_t stride, Check&& check)
{
    const auto last = bitsOf (halcyne::powerOfTen::largestExponent);

    const auto checkBoth = [&] (std::uint32_t bits)
    {
        check (fromBits (bits));
        check (-fromBits (bits));
    };

    for (std::uint32_t bits = 0; bits < last; bits += stride)
        checkBoth (bits);

    checkBoth (last);
}
} // namespace

TEST (PowersOfTen, AreTheNearestFloatsOverTheDomain)
{
    std::int64_t checked = 0, worst = 0;

    forEveryStrideExponent (1031, [&] (float y)
    {
        const auto powers = halcyne::powersOfTen (y);

        for (const auto& [result, exponent] : { std::pair { powers.up, y }, std::pair { powers.down, -y } })
        {
            const auto expected = referencePower (exponent);
            if (std::isnan (expected))
                continue;

            ++checked;
            worst = std::max (worst, ulpsApart (result, expected));
        }
    });

    RecordProperty ("powers_checked", (int) checked);
    EXPECT_GT (checked, 3000000);
    EXPECT_EQ (worst, 0);
}

TEST (PowersOfTen, AgreeWithTheLibraryToAFloat)
{
    // The library's powf is correctly rounded but for about one exponent in 25,000 (glibc 2.36
    // on x86-64); there the two are neighbours.
    std::int64_t checked = 0, differing = 0, worst = 0;

    forEveryStrideExponent (263, [&] (float y)
    {
        const auto powers = halcyne::powersOfTen (y);

        for (const auto& [result, exponent] : { std::pair { powers.up, y }, std::pair { powers.down, -y } })
        {
            const auto apart = ulpsApart (result, std::pow (10.0f, exponent));
            ++checked;
            differing += apart != 0 ? 1 : 0;
            worst = std::max (worst, apart);
        }
    });

    RecordProperty ("powers_checked", (int) checked);
    RecordProperty ("powers_differing", (int) differing);
    EXPECT_LE (worst, 1);
    EXPECT_LT (differing * 10000, checked);
}

TEST (PowersOfTen, ZeroGivesOneAndNaNGivesNaN)
{
    for (const auto zero : { 0.0f, -0.0f })
    {
        const auto powers = halcyne::powersOfTen (zero);
        EXPECT_EQ (powers.up, 1.0f);
        EXPECT_EQ (powers.down, 1.0f);
    }

    const auto powers = halcyne::powersOfTen (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (std::isnan (powers.up));
    EXPECT_TRUE (std::isnan (powers.down));
}
