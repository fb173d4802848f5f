#pragma once

// The batched sines, written once over xsimd's batch types and instantiated once per
// instruction set (SineKernelsBaseline.cpp, SineKernelsAvx2.cpp, SineKernelsAvx512.cpp).
// Include it nowhere else.
//
// Each lane takes the steps of the scalar sineToFloat() in primitives/FastSine.h in their order,
// each rounded on its own, so the instruction set never changes the result.
//
// Only templates on the instruction set and plain loops live here: a file compiled for AVX2 or
// AVX-512 must not emit an ordinary inline function that a baseline caller could end up using.
// That is why the library's float sine is called through the compiler's builtin: std::sin
// (float) is an inline wrapper, which an unoptimised build would leave out of line, compiled
// for the wider set.

#include "GrainMixKernel.h"
#include "HeadKernel.h"
#include "PhaseKernel.h"
#include "KernelInline.h"
#include "ReadPointKernel.h"
#include "SineBatch.h"
#include "primitives/FastSine.h"

#include <xsimd/xsimd.hpp>

#if XSIMD_WITH_SSE2
 #include <immintrin.h>   // every x86 instruction set's intrinsics; a kernel uses only its own
#endif

#include <cmath>
#include <cstddef>
#include <type_traits>

namespace halcyne::sineKernelCode
{

template <class Arch>
using Doubles = xsimd::batch<double, Arch>;

#if XSIMD_WITH_AVX512F
/** True for the AVX-512 instruction sets. */
template <class Arch>
constexpr bool isAvx512 = std::is_base_of_v<xsimd::avx512f, Arch>;
#else
template <class Arch>
constexpr bool isAvx512 = false;
#endif

/** a · b + c, rounded once where the instruction set fuses it. (The xsimd of Debian 12 leaves
    AVX-512 to the unfused generic form, so AVX-512 asks for the instruction itself.) */
template <class Arch>
HALCYNE_KERNEL_INLINE Doubles<Arch> multiplyAdd (const Doubles<Arch>& a, const Doubles<Arch>& b, const Doubles<Arch>& c) noexcept
{
#if XSIMD_WITH_AVX512F
    if constexpr (isAvx512<Arch>)
        return _mm512_fmadd_pd (a, b, c);
    else
#endif
        return xsimd::fma (a, b, c);
}

/** c − a · b, rounded once where the instruction set fuses it. Negating a is exact, so this
    is the multiply-add of −a: the same result as a negated multiply-add instruction. */
template <class Arch>
HALCYNE_KERNEL_INLINE Doubles<Arch> negatedMultiplyAdd (const Doubles<Arch>& a, const Doubles<Arch>& b, const Doubles<Arch>& c) noexcept
{
    return multiplyAdd<Arch> (-a, b, c);
}

/** Two batches of doubles rounded to floats, side by side in one batch of floats. */
template <class Arch>
HALCYNE_KERNEL_INLINE xsimd::batch<float, Arch> narrowed (const Doubles<Arch>& low, const Doubles<Arch>& high) noexcept
{
#if XSIMD_WITH_AVX512F
    if constexpr (isAvx512<Arch>)
    {
        const auto lowHalf = _mm512_castps_pd (_mm512_castps256_ps512 (_mm512_cvtpd_ps (low)));
        return _mm512_castpd_ps (_mm512_insertf64x4 (lowHalf, _mm256_castps_pd (_mm512_cvtpd_ps (high)), 1));
    }
    else
#endif
#if XSIMD_WITH_SSE2
    if constexpr (std::is_base_of_v<xsimd::avx, Arch>)
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (low)), _mm256_cvtpd_ps (high), 1);
    else if constexpr (std::is_base_of_v<xsimd::sse2, Arch>)
        return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
    else
#endif
    {
        constexpr auto width = Doubles<Arch>::size;
        alignas (64) double lanes[2 * width];
        alignas (64) float floats[2 * width];
        low.store_aligned (lanes);
        high.store_aligned (lanes + width);

        for (std::size_t i = 0; i < 2 * width; ++i)
            floats[i] = (float) lanes[i];

        return xsimd::batch<float, Arch>::load_aligned (floats);
    }
}

/** x less a whole number of half turns, negated for an odd number: fastSine::folded(). */
template <class Arch>
HALCYNE_KERNEL_INLINE Doubles<Arch> folded (const Doubles<Arch>& x) noexcept
{
    using namespace fastSine;
    using B = Doubles<Arch>;
    using Bits = xsimd::batch<std::uint64_t, Arch>;

    const B shift (roundingShift);
    const auto shifted = x * B (inversePi) + shift;
    const auto turns = shifted - shift;
    const auto r = (x - turns * B (piHigh)) - turns * B (piLow);

    // An odd number of half turns (the lowest bit of shifted) flips the sign.
    const auto sign = xsimd::bitwise_cast<Bits> (shifted) << 63;
    return xsimd::bitwise_cast<B> (xsimd::bitwise_cast<Bits> (r) ^ sign);
}

/** sineToFloat() of n doubles (n ≤ sineBatch::maxBatch; x aligned unless aligned is false, and
    readable, with any finite values, up to a whole number of float batches) into out. Each lane takes the scalar steps in
    their order, each rounded on its own: the fold in doubles, then the polynomial in floats,
    twice as many lanes at a time. Arguments already in [−π/2, π/2] skip the fold (foldFirst
    false): fastSine::sineOfFolded() of each, rounded to float. */
template <class Arch, bool foldFirst = true, bool aligned = true>
HALCYNE_KERNEL_INLINE void sinesOf (const double* x, float* out, int n) noexcept
{
    using namespace fastSine;
    using B = Doubles<Arch>;
    using F = xsimd::batch<float, Arch>;
    constexpr int width = (int) B::size;
    constexpr int floatWidth = (int) F::size;
    static_assert (floatWidth == 2 * width, "a float batch holds two double batches");
    static_assert (sineBatch::maxBatch % floatWidth == 0, "the callers' lanes fill whole float batches");

    for (int i = 0; i < n; i += floatWidth)
    {
        auto low = aligned ? B::load_aligned (x + i) : B::load_unaligned (x + i);
        auto high = aligned ? B::load_aligned (x + i + width) : B::load_unaligned (x + i + width);

        if constexpr (foldFirst)
        {
            low = folded<Arch> (low);
            high = folded<Arch> (high);
        }

        const auto r = narrowed<Arch> (low, high);
        const auto r2 = r * r;
        auto p = F (s9);
        p = p * r2 + F (s7);
        p = p * r2 + F (s5);
        p = p * r2 + F (s3);
        const auto sine = r + r * r2 * p;

        if (i + floatWidth <= n)
        {
            sine.store_unaligned (out + i);
        }
        else
        {
            alignas (64) float last[F::size];
            sine.store_aligned (last);

            for (int k = i; k < n; ++k)
                out[k] = last[k - i];
        }
    }
}

template <class Arch>
void sinesToFloat (const double* x, float* out, int n) noexcept
{
    constexpr int floatWidth = (int) xsimd::batch<float, Arch>::size;
    const auto whole = n / floatWidth * floatWidth;

    // Whole batches straight from x; the rest from a copy padded with zeros.
    sinesOf<Arch, true, false> (x, out, whole);

    if (whole < n)
    {
        alignas (64) double lanes[(std::size_t) floatWidth] {};

        for (int i = whole; i < n; ++i)
            lanes[i - whole] = x[i];

        sinesOf<Arch> (lanes, out + whole, n - whole);
    }
}

template <class Arch>
void lfoSines (double* phases, const double* increments, int lanes, int n, float* sines) noexcept
{
    constexpr int floatWidth = (int) xsimd::batch<float, Arch>::size;
    static_assert (maxSteppedPhases >= sineBatch::maxPhaseLanes * sineBatch::maxLfoSamples + floatWidth);

    alignas (64) double now[(std::size_t) maxSteppedPhases];
    stepPhases<Arch> (phases, increments, 2.0 * fastSine::pi, lanes, n, now);

    // The last float batch's spare lanes.
    const auto count = n * lanes;

    for (int i = count; i % floatWidth != 0; ++i)
        now[i] = 0.0;

    sinesOf<Arch> (now, sines, count);
}

template <class Arch>
void windowsToFloat (const double* positions, double inverseLength, float* out, int n) noexcept
{
    using B = Doubles<Arch>;
    constexpr int width = (int) B::size;
    constexpr int floatWidth = (int) xsimd::batch<float, Arch>::size;
    alignas (64) double arguments[sineBatch::maxBatch];
    const B pi (fastSine::pi), inverseLengths (inverseLength);
    int i = 0;

    // As windowToFloat(): π times the position's share of the grain from its nearer end.
    for (; i + width <= n; i += width)
    {
        const auto u = B::load_unaligned (positions + i) * inverseLengths;
        const auto mirrored = B (1.0) - u;
        (pi * xsimd::select (mirrored < u, mirrored, u)).store_aligned (arguments + i);
    }

    for (; i < n; ++i)
    {
        const auto u = positions[i] * inverseLength;
        arguments[i] = fastSine::pi * (1.0 - u < u ? 1.0 - u : u);
    }

    for (; i % floatWidth != 0; ++i)   // the last batch's spare lanes
        arguments[i] = 0.0;

    constexpr bool foldFirst = false;
    sinesOf<Arch, foldFirst> (arguments, out, n);
}

/** The single-precision sine of GNU libc (2.28 and later), lane for lane: the float is widened
    to double, folded by the nearest multiple of π/2 (found by glibc's scaled truncation), and the
    sine or cosine polynomial of the quadrant is evaluated with glibc's coefficients and in its
    order. Where the instruction set fuses multiply-adds, the steps glibc's FMA build fuses are
    fused here; elsewhere each product rounds on its own, as in its SSE2 build. Each kernel set
    thus follows the build of glibc that the same CPU runs. (The method and its coefficients are
    glibc's, which took them from Arm's optimized-routines.) */
namespace glibcFloatSine
{
    constexpr double quadrantsPerRadianScaled = 0x1.45f306dc9c883p+23;   // 2/π · 2²⁴
    constexpr double halfPi = 0x1.921fb54442d18p+0;
    constexpr double quadrantRounding = 0x1p23;                          // half of 2²⁴
    constexpr double quadrantUnscale = 0x1p-24;

    constexpr double s1 = -0x1.555545995a603p-3;
    constexpr double s2 = 0x1.1107605230bc4p-7;
    constexpr double s3 = -0x1.994eb3774cf24p-13;
    constexpr double c1 = -0x1.ffffffd0c621cp-2;
    constexpr double c2 = 0x1.55553e1068f19p-5;
    constexpr double c3 = -0x1.6c087e89a359dp-10;
    constexpr double c4 = 0x1.99343027bf8c3p-16;

    /** Below this the sine is the argument itself. */
    constexpr double smallest = 0x1p-12;

    /** From here on (and for infinities and NaN) glibc reduces differently: those lanes ask it. */
    constexpr float largest = 120.0f;
} // namespace glibcFloatSine

template <class Arch>
void floatSines (const float* x, float* out, int n) noexcept
{
    using namespace glibcFloatSine;
    using B = Doubles<Arch>;
    constexpr int width = (int) B::size;
    alignas (64) double lanes[sineBatch::maxBatch];
    alignas (64) double s[sineBatch::maxBatch];

    for (int i = 0; i < n; ++i)
        lanes[i] = (double) x[i];

    for (int i = n; i % width != 0; ++i)   // the last batch's spare lanes
        lanes[i] = 0.0;

    auto insideTheFold = xsimd::batch_bool<double, Arch> (true);

    for (int i = 0; i < n; i += width)
    {
        const auto v = B::load_aligned (lanes + i);
        insideTheFold = insideTheFold & (xsimd::abs (v) < B ((double) largest));   // NaN is outside

        // The quadrant q, as glibc's ((int32_t) r + 2²³) >> 24, and the folded argument.
        const auto q = xsimd::floor ((xsimd::trunc (v * B (quadrantsPerRadianScaled)) + B (quadrantRounding)) * B (quadrantUnscale));
        const auto r = negatedMultiplyAdd<Arch> (q, B (halfPi), v);
        const auto r2 = r * r;

        const auto sTail = multiplyAdd<Arch> (r2, B (s3), B (s2));
        const auto r3 = r2 * r;
        const auto r7 = r3 * r2;
        const auto sine = multiplyAdd<Arch> (r7, sTail, multiplyAdd<Arch> (r3, B (s1), r));

        const auto r4 = r2 * r2;
        const auto cHead = multiplyAdd<Arch> (r2, B (c1), B (1.0));
        const auto cTail = multiplyAdd<Arch> (r2, B (c4), B (c3));
        const auto r6 = r2 * r4;
        const auto cosine = multiplyAdd<Arch> (r6, cTail, multiplyAdd<Arch> (r4, B (c2), cHead));

        // Odd quadrants take the cosine; the upper two negate. Negating is exact, so this is
        // glibc's negated table and sign flip.
        const auto quadrant = q - xsimd::floor (q * B (0.25)) * B (4.0);
        const auto y = xsimd::select ((quadrant == B (1.0)) | (quadrant == B (3.0)), cosine, sine);
        const auto withSign = xsimd::select (quadrant >= B (2.0), -y, y);
        xsimd::select (xsimd::abs (v) < B (smallest), v, withSign).store_aligned (s + i);
    }

    for (int i = 0; i < n; ++i)
        out[i] = (float) s[i];

    if (! xsimd::all (insideTheFold))
        for (int i = 0; i < n; ++i)
            if (! (x[i] < largest && x[i] > -largest))
                out[i] = __builtin_sinf (x[i]);
}

/** The kernels for one instruction set. */
template <class Arch>
constexpr SineKernelSet kernelSetFor (const char* name) noexcept
{
    return { &sinesToFloat<Arch>, &lfoSines<Arch>, &windowsToFloat<Arch>, &floatSines<Arch>, &readPoints<Arch>, &readPointsBySample<Arch>,
             &allpassReadPoints<Arch>,
             &headReadPoints<Arch>, &advanceHeads<Arch>, &grainMixes<Arch>, &cyclesToAngles<Arch>, name };
}

} // namespace halcyne::sineKernelCode
