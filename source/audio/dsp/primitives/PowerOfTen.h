#pragma once

namespace halcyne
{

/** 10^y and 10^−y for a small float exponent y, each rounded once to float: for gains that
    follow a signal from sample to sample, where two calls of the library's powf a sample
    would cost more than the filter they set.

    e^(y · ln 10) is summed in double from its Taylor series up to the tenth power, whose
    remainder is below 3 · 10⁻¹⁵ of the result for |y| ≤ largestExponent; 10^−y is the
    reciprocal, one more rounding in double. Rounded to float, both are therefore the correctly
    rounded power unless it lies within about 10⁻¹⁴ of a rounding boundary: they agree with
    std::pow (10.0f, ±y) to the float, or in so rare a case to the neighbouring float; the tests
    count both over the domain. NaN gives NaN. */
namespace powerOfTen
{
    /** Largest |y| the agreement is measured for. */
    constexpr float largestExponent = 0.1f;

    constexpr double ln10 = 2.302585092994045684;

    /** 1/k! for k = 2 … 10. */
    constexpr double inverseFactorials[] { 1.0 / 2.0, 1.0 / 6.0, 1.0 / 24.0, 1.0 / 120.0, 1.0 / 720.0,
                                           1.0 / 5040.0, 1.0 / 40320.0, 1.0 / 362880.0, 1.0 / 3628800.0 };
} // namespace powerOfTen

struct PowersOfTen
{
    float up = 1.0f;     // 10^y
    float down = 1.0f;   // 10^−y
};

inline PowersOfTen powersOfTen (float y) noexcept
{
    using namespace powerOfTen;

    const auto z = (double) y * ln10;
    auto p = inverseFactorials[8];

    for (int k = 7; k >= 0; --k)
        p = p * z + inverseFactorials[k];

    const auto e = (p * z + 1.0) * z + 1.0;
    return { (float) e, (float) (1.0 / e) };
}

} // namespace halcyne
