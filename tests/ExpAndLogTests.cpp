// Our e^x and ln x against long double, over the domains the DSP feeds them: in double ulps for
// the double functions, and in float ulps from the correctly rounded float for the float ones.
#include <gtest/gtest.h>

#include "FloatUlps.h"
#include "dsp/primitives/ExpAndLog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

using namespace halcyne;

namespace
{
// Counts the representable doubles from a to b, so 0 means equal and 1 means neighbours. The
// difference fits in 64 bits for two values of the same sign, which is how the tests use it.
std::int64_t doubleUlpsApart (double a, double b)
{
    // Raw bits of negative doubles sort backwards as integers. Subtracting them from the minimum
    // turns them round and joins both halves at zero: −0.0 becomes 0, like +0.0, and the smallest
    // negative subnormal becomes −1, two steps below the smallest positive one.
    const auto ordered = [] (double x)
    {
        std::int64_t i;
        // Copying the bytes is defined behaviour, where reading the double through an integer
        // pointer would break the aliasing rules.
        std::memcpy (&i, &x, sizeof i);
        return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
    };
    const auto d = ordered (a) - ordered (b);
    return d < 0 ? -d : d;
}

struct Domain
{
    const char* usedBy;
    double low, high;
    bool logarithmic;   // steps evenly in log |x| (low and high of one sign, non-zero)
};

/** The largest distance over many points of the domain, and every float of the domain's ends. */
template <typename Distance>
std::int64_t largestOver (const Domain& d, Distance distance)
{
    constexpr long steps = 1'000'000;
    std::int64_t largest = 0;
    for (long i = 0; i <= steps; ++i)
    {
        const auto t = (double) i / (double) steps;
        // Two negative ends have a positive ratio, so pow stays defined and low supplies the sign:
        // from −1e-300 to −1e-3, t = 0.5 gives about −3.2e-152. Linear steps there would leave
        // almost all points near −1e-3.
        const auto x = d.logarithmic ? d.low * std::pow (d.high / d.low, t) : d.low + (d.high - d.low) * t;
        largest = std::max (largest, distance (x));
    }
    return largest;
}

/** Distances of the double functions, in double ulps. */
constexpr std::int64_t maxDoubleUlps = 2;
/** Of the float ones from the correctly rounded float (long double rounded to float). */
constexpr std::int64_t maxFloatUlps = 1;
} // namespace

TEST (ExpAndLog, ExponentialIsWithinItsUlpsOverEveryDomain)
{
    // The last two domains stop just inside the normal results: e^709 is about 8.2e307, below the
    // largest double, and e^−708 about 3.3e-308, above the smallest normal one.
    const Domain domains[] {
        { "glide and filter coefficients, −1 to 0", -1.0, 0.0, false },
        { "a pan glide over whole cycles, −40 to 0", -40.0, 0.0, false },
        { "gains, −30 to 30", -30.0, 30.0, false },
        { "tiny arguments", 1.0e-300, 1.0e-3, true },
        { "tiny negative arguments", -1.0e-300, -1.0e-3, true },
        { "up to overflow", 1.0, 709.0, false },
        { "down to underflow of normal results", -708.0, -1.0, false },
    };

    for (const auto& d : domains)
    {
        SCOPED_TRACE (d.usedBy);
        const auto ulps = largestOver (d, [] (double x)
                                       { return doubleUlpsApart (exponential (x), (double) std::exp ((long double) x)); });
        EXPECT_LE (ulps, maxDoubleUlps);
        // EXPECT_LE does not end the test, so the distance is recorded even when it is over the
        // limit. The name is part of the key and must differ between domains, or a later value
        // replaces an earlier one.
        RecordProperty (std::string ("double_ulps ") + d.usedBy, (int) ulps);
    }
}

TEST (ExpAndLog, NaturalLogIsWithinItsUlpsOverEveryDomain)
{
    const Domain domains[] {
        { "coefficients and levels, 10⁻¹² to 1", 1.0e-12, 1.0, true },
        { "either side of 1", 0.5, 2.0, false },
        { "the whole range of normal doubles", 1.0e-300, 1.0e300, true },
    };

    for (const auto& d : domains)
    {
        SCOPED_TRACE (d.usedBy);
        const auto ulps = largestOver (d, [] (double x)
                                       { return doubleUlpsApart (naturalLog (x), (double) std::log ((long double) x)); });
        EXPECT_LE (ulps, maxDoubleUlps);
        RecordProperty (std::string ("double_ulps ") + d.usedBy, (int) ulps);
    }
}

TEST (ExpAndLog, FloatFunctionsRoundToTheNearestFloatOverEveryDomain)
{
    using Reference = std::function<long double (long double)>;
    struct Case
    {
        const char* usedBy;
        std::function<float (float)> ours;
        Reference reference;
        // Its own name stays empty, because the trace and the recorded property use the one in
        // Case.
        Domain domain;
    };

    // The x^0.7 reference widens 0.7f instead of using 0.7L, since the two exponents differ by
    // about 1.2e-8. At x = 1e-6 that alone shifts the result by about 1.6e-7 of its value, more
    // than one float ulp. 2.5 is exact in either type.
    const Case cases[] {
        { "e^x, smoothing coefficients", expToFloat, [] (long double x) { return std::exp (x); }, { "", -2.0, 0.0, false } },
        { "10^y, decibels from −240 to +48", powerOfTenToFloat, [] (long double y) { return std::pow (10.0L, y); }, { "", -12.0, 2.4, false } },
        { "x^0.7 over 0 … 1", [] (float x) { return powToFloat (x, 0.7f); }, [] (long double x) { return std::pow (x, (long double) 0.7f); }, { "", 0.0, 1.0, false } },
        { "x^2.5 over 0 … 1", [] (float x) { return powToFloat (x, 2.5f); }, [] (long double x) { return std::pow (x, 2.5L); }, { "", 0.0, 1.0, false } },
        { "log₁₀ of levels", log10ToFloat, [] (long double x) { return std::log10 (x); }, { "", 1.0e-12, 4.0, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.usedBy);
        const auto ulps = largestOver (c.domain, [&c] (double wide)
                                       {
                                           // Narrowed first, so both sides get the same argument
                                           // and its rounding does not count as error.
                                           const auto x = (float) wide;
                                           return ulpsApart (c.ours (x), (float) c.reference ((long double) x));
                                       });
        EXPECT_LE (ulps, maxFloatUlps);
        RecordProperty (std::string ("float_ulps ") + c.usedBy, (int) ulps);
    }
}

TEST (ExpAndLog, EdgesGiveWhatTheLibraryGives)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ (exponential (0.0), 1.0);
    // The largest finite result lies near x = 709.78, and below about −745.13 the result rounds to
    // zero.
    EXPECT_EQ (exponential (710.0), inf);
    EXPECT_EQ (exponential (-746.0), 0.0);
    EXPECT_EQ (exponential (-inf), 0.0);
    EXPECT_TRUE (std::isnan (exponential (std::nan (""))));

    EXPECT_EQ (naturalLog (1.0), 0.0);
    EXPECT_EQ (naturalLog (0.0), -inf);
    EXPECT_EQ (naturalLog (inf), inf);
    EXPECT_TRUE (std::isnan (naturalLog (-1.0)));
    EXPECT_TRUE (std::isnan (naturalLog (std::nan (""))));

    // Subnormal results and arguments, where the powers of two go in two steps.
    for (const auto x : { -708.5, -720.0, -740.0, -745.0 })
        EXPECT_LE (doubleUlpsApart (exponential (x), (double) std::exp ((long double) x)), 1) << x;
    // The smallest subnormal, one in between, and one just under the smallest normal double, about
    // 2.225e-308.
    for (const auto x : { 4.9e-324, 1.0e-310, 2.2e-308 })
        EXPECT_LE (doubleUlpsApart (naturalLog (x), (double) std::log ((long double) x)), maxDoubleUlps) << x;

    EXPECT_EQ (powerOfTenToFloat (0.0f), 1.0f);
    EXPECT_EQ (powToFloat (0.0f, 0.7f), 0.0f);
    EXPECT_EQ (powToFloat (0.0f, 0.0f), 1.0f);
    EXPECT_EQ (powToFloat (0.0f, -1.0f), std::numeric_limits<float>::infinity());
    // A negative base gives NaN even for a whole exponent, where std::pow would return 1.
    EXPECT_TRUE (std::isnan (powToFloat (-1.0f, 2.0f)));
    // Negative zero counts as zero, not as a negative argument, although its sign bit is set.
    EXPECT_EQ (naturalLog (-0.0), -inf);
    // These results are exactly representable, so they must match exactly, with no ulp allowed.
    EXPECT_EQ (powToFloat (1.0f, 0.7f), 1.0f);
    EXPECT_EQ (powToFloat (0.25f, 0.5f), 0.5f);
    EXPECT_EQ (log10ToFloat (1000.0f), 3.0f);
}
