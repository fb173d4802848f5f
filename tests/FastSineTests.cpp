// The inlined sine against the library, over every domain the DSP feeds it. The bounds are in
// ulps: of double for the polynomial, of float for what the DSP uses, which must be the
// library's float every time.
#include <gtest/gtest.h>

#include "primitives/FastSine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace
{
constexpr double pi = 3.141592653589793;

std::int64_t orderedBits (double x)
{
    std::int64_t i;
    std::memcpy (&i, &x, sizeof i);
    return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
}

std::int32_t orderedBits (float x)
{
    std::int32_t i;
    std::memcpy (&i, &x, sizeof i);
    return i < 0 ? std::numeric_limits<std::int32_t>::min() - i : i;
}

template <typename T>
std::int64_t ulpsApart (T a, T b)
{
    const auto d = (std::int64_t) orderedBits (a) - (std::int64_t) orderedBits (b);
    return d < 0 ? -d : d;
}

struct ErrorSurvey
{
    std::int64_t doubleUlps = 0;   // of the double result
    std::int64_t floatUlps = 0;    // once rounded to float
    long samples = 0;
};

struct DoubleDomain
{
    const char* usedBy;
    double low, high;              // inclusive
};

ErrorSurvey surveyDouble (const DoubleDomain& domain)
{
    constexpr long steps = 2'000'000;
    ErrorSurvey survey;

    auto check = [&survey] (double x)
    {
        const auto mine = halcyne::sine (x);
        const auto library = std::sin (x);
        survey.doubleUlps = std::max (survey.doubleUlps, ulpsApart (mine, library));
        survey.floatUlps = std::max (survey.floatUlps, ulpsApart (halcyne::sineToFloat (x), (float) library));
        ++survey.samples;
    };

    for (long i = 0; i <= steps; ++i)
        check (domain.low + (domain.high - domain.low) * (double) i / (double) steps);

    // The places a folded argument is most fragile: either side of every half turn.
    for (int turn = 0; turn * pi / 2 <= domain.high; ++turn)
        for (auto x = turn * pi / 2, k = 0.0; k < 64; ++k, x = std::nextafter (x, 0.0))
            if (x >= domain.low)
                check (x), check (std::nextafter (turn * pi / 2, 10.0 + k));

    return survey;
}
} // namespace

TEST (FastSine, AgreesWithTheLibraryOverEveryDoubleDomain)
{
    const DoubleDomain domains[] {
        { "LFO phases, 0 to a full turn", 0.0, 2.0 * pi },
        { "grain windows, 0 to half a turn", 0.0, pi },
        { "negative arguments", -2.0 * pi, 0.0 },
        { "up to the measured limit", 0.0, halcyne::fastSine::domainLimitRadians },
    };

    for (const auto& d : domains)
    {
        SCOPED_TRACE (d.usedBy);
        const auto survey = surveyDouble (d);
        EXPECT_LE (survey.doubleUlps, 60000) << "largest error of the polynomial, double ulps (2⁻³⁷ relative)";
        EXPECT_EQ (survey.floatUlps, 0) << "largest error rounded to float, float ulps";
        RecordProperty (std::string ("double_ulps ") + d.usedBy, (int) survey.doubleUlps);
    }
}

TEST (FastSine, ZeroAndNaNPassThrough)
{
    EXPECT_EQ (halcyne::sine (0.0), 0.0);
    EXPECT_EQ (halcyne::sineToFloat (0.0), 0.0f);
    EXPECT_TRUE (std::isnan (halcyne::sine (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (halcyne::sineToFloat (std::numeric_limits<double>::quiet_NaN())));
}
