// Checks correctlyRoundedTanh against the true tanh for every float, both signs: the final
// floats, oddness, ±∞ and NaN, and the largest error of the double before its rounding. Any float
// the double rounds wrongly is printed with its right answer (none at present).
//
// The reference is long double tanhl (64-bit mantissa on x86-64); where it lies too near the
// middle of two floats to decide, __float128 tanhq decides. x86-64 with GCC only:
//   g++ -O2 -std=c++17 -ffp-contract=off -pthread -I source/audio
//       tools/tanh-check/ExhaustiveTanh.cpp -lquadmath -o /tmp/exhaustive-tanh
//   /tmp/exhaustive-tanh [threads]
#include "dsp/primitives/FastTanh.h"

#include <quadmath.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Copying the bytes reinterprets them without breaking the aliasing rules: 0x3f800000 becomes
// 1.0f.
float fromBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

// Results are compared through these bits because == treats +0 and -0 as equal.
std::uint32_t toBits (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// The trailing underscore is needed because "not" is a reserved word in C++.
enum class Decided { byLongDouble, byQuad, not_ };

/** The float nearest tanh x, for x ≥ 0. */
float nearestFloatOfTanh (float x, Decided& how)
{
    const auto t = tanhl ((long double) x);
    const auto margin = t * 0x1p-58L;   // far above tanhl's own error
    // Rounding is monotonic, so if both ends of the bracket round to the same float, everything
    // between them does too, including the true value. At x = 0 the margin is 0 and the ends
    // agree.
    const auto below = (float) (t - margin), above = (float) (t + margin);
    if (below == above)
    {
        how = Decided::byLongDouble;
        return below;
    }

    const auto q = tanhq ((__float128) x);
    const auto quadMargin = q * (__float128) 0x1p-100;
    const auto quadBelow = (float) (q - quadMargin), quadAbove = (float) (q + quadMargin);
    // If even the narrower bracket straddles a rounding boundary, the float returned is only a
    // candidate. The caller counts it as undecided, which makes the program exit with 1.
    how = quadBelow == quadAbove ? Decided::byQuad : Decided::not_;
    return quadBelow;
}

// Each worker fills its own Tally, so counting needs no lock; main merges them after the joins.
struct Tally
{
    std::uint64_t checked = 0, wrong = 0, misroundedByTheDouble = 0, asymmetric = 0, byQuad = 0,
                  undecided = 0;
    long double worstDoubleUlps = 0;
    // Holds the bits of x and the correct float for tanh x.
    std::vector<std::pair<std::uint32_t, float>> misrounded;
    std::vector<std::uint32_t> wrongOnes;

    void add (const Tally& o)
    {
        checked += o.checked; wrong += o.wrong; misroundedByTheDouble += o.misroundedByTheDouble;
        asymmetric += o.asymmetric; byQuad += o.byQuad; undecided += o.undecided;
        // The one figure that merges as a maximum instead of a sum.
        worstDoubleUlps = std::max (worstDoubleUlps, o.worstDoubleUlps);
        misrounded.insert (misrounded.end(), o.misrounded.begin(), o.misrounded.end());
        wrongOnes.insert (wrongOnes.end(), o.wrongOnes.begin(), o.wrongOnes.end());
    }
};

// Covers the half-open range of non-negative bit patterns from first to end, testing each as x and
// as -x.
void checkRange (std::uint32_t first, std::uint32_t end, Tally& tally)
{
    using namespace halcyne;
    for (auto bits = first; bits < end; ++bits)
    {
        const auto x = fromBits (bits);
        Decided how {};
        const auto expected = nearestFloatOfTanh (x, how);
        tally.byQuad += how == Decided::byQuad;
        tally.undecided += how == Decided::not_;

        const auto got = correctlyRoundedTanh (x);
        // Two per pattern, one for each sign. Over all 2139095040 finite patterns the total comes
        // to 4278190080.
        tally.checked += 2;
        if (toBits (got) != toBits (expected))
        {
            ++tally.wrong;
            tally.wrongOnes.push_back (bits);
        }
        const auto gotNegative = correctlyRoundedTanh (-x);
        if (toBits (gotNegative) != toBits (-expected))
        {
            ++tally.wrong;
            // Setting the sign bit makes the recorded pattern that of -x, the input that failed.
            tally.wrongOnes.push_back (bits | 0x80000000u);
        }
        // Compares the two results with each other, not with the reference, so oddness is judged
        // separately from correctness.
        tally.asymmetric += toBits (gotNegative) != toBits (-got);

        const double a = x;
        if (a >= tanhMethod::tinyMagnitude && a < tanhMethod::saturatingMagnitude)
        {
            // Calls the double evaluation directly, so a misrounding is recorded even where
            // correctlyRoundedTanh returns the right float.
            const auto t = tanhMethod::tanhOfMagnitude (a);
            if ((float) t != expected)
            {
                ++tally.misroundedByTheDouble;
                tally.misrounded.emplace_back (bits, expected);
            }
            // A double has 53 significant bits, so its spacing at t is 2^(exponent - 52): for t =
            // 0.75 the exponent is -1 and one ulp is 2^-53.
            const auto ulp = std::ldexp (1.0L, std::ilogb (t) - 52);
            tally.worstDoubleUlps = std::max (tally.worstDoubleUlps, std::fabs ((long double) t - tanhl ((long double) x)) / ulp);
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, which max raises to one thread.
    const auto threads = argc > 1 ? std::max (1, std::atoi (argv[1])) : 4;
    constexpr std::uint32_t infinityBits = 0x7f800000u;

    // Sized before any thread starts and never resized, so the references the workers hold stay
    // valid.
    std::vector<Tally> tallies ((size_t) threads);
    std::vector<std::thread> workers;
    std::atomic<std::uint32_t> next { 0 };
    constexpr std::uint32_t chunk = 1u << 20;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back ([&, i]
        {
            for (;;)
            {
                // fetch_add returns the old value, so each chunk goes to exactly one worker. The
                // finite patterns make 2040 chunks of 2^20.
                const auto first = next.fetch_add (chunk);
                if (first >= infinityBits)
                    return;
                // The chunk size divides infinityBits exactly; the min keeps the last range finite
                // if chunk is changed to one that does not.
                checkRange (first, std::min (first + chunk, infinityBits), tallies[(size_t) i]);
            }
        });
    // The tallies may be read only after every worker has finished.
    for (auto& w : workers)
        w.join();

    Tally total;
    for (const auto& t : tallies)
        total.add (t);

    // ±∞ and every NaN, both signs.
    std::uint64_t wrongNonFinite = 0;
    for (std::uint64_t bits = infinityBits; bits <= 0x7fffffffu; ++bits)
        for (const auto x : { fromBits ((std::uint32_t) bits), -fromBits ((std::uint32_t) bits) })
        {
            const auto got = halcyne::correctlyRoundedTanh (x);
            // NaN equals nothing, itself included, so any NaN result is accepted for a NaN input.
            // An infinity must give exactly 1 with its own sign.
            const auto ok = std::isnan (x) ? std::isnan (got) : got == std::copysign (1.0f, x);
            wrongNonFinite += ! ok;
        }

    // Workers finish chunks in no fixed order; sorting by bits makes the listing the same for any
    // thread count.
    std::sort (total.misrounded.begin(), total.misrounded.end());
    std::printf ("finite floats checked: %" PRIu64 "\n", total.checked);
    std::printf ("decided by __float128: %" PRIu64 ", undecided: %" PRIu64 "\n", total.byQuad, total.undecided);
    std::printf ("largest error of the double evaluation: %.3Lf double ulps\n", total.worstDoubleUlps);
    std::printf ("magnitudes misrounded by the double evaluation alone: %" PRIu64 "\n", total.misroundedByTheDouble);
    std::printf ("wrong results (both signs): %" PRIu64 ", asymmetric: %" PRIu64 ", wrong non-finite: %" PRIu64 "\n",
                 total.wrong, total.asymmetric, wrongNonFinite);
    for (const auto& [bits, tanh] : total.misrounded)
        std::printf ("misrounded by the double: 0x%08" PRIx32 ", right answer %a\n", bits, (double) tanh);
    std::sort (total.wrongOnes.begin(), total.wrongOnes.end());
    // Lists at most 20 patterns; the count printed above covers them all. Positive inputs come
    // first, since the sign is the top bit.
    for (size_t i = 0; i < std::min<size_t> (total.wrongOnes.size(), 20); ++i)
        std::printf ("wrong: 0x%08" PRIx32 "\n", total.wrongOnes[i]);
    // Misroundings by the double alone are reported but do not affect the exit status.
    return total.wrong == 0 && total.asymmetric == 0 && wrongNonFinite == 0 && total.undecided == 0 ? 0 : 1;
}
