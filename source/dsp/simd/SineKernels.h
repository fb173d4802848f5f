#pragma once

// The batched sines, written once over xsimd's batch types and instantiated once per
// instruction set (SineKernelsBaseline.cpp, SineKernelsAvx2.cpp, SineKernelsAvx512.cpp).
// Include it nowhere else.
//
// Each lane evaluates the polynomial of the scalar sine() in primitives/FastSine.h; where the
// instruction set has fused multiply-adds, the Horner steps use them. Either way a lane is
// within the guard of the true sine, so its float is the library's float, as the scalar one
// is: the instruction set never changes the result.
//
// Only templates on the instruction set and plain loops live here: a file compiled for AVX2 or
// AVX-512 must not emit an ordinary inline function that a baseline caller could end up using.
// That is why the library's sine and fabs are called through the compiler's builtins: std::sin
// (float) and std::abs (double) are inline wrappers, which an unoptimised build would leave
// out of line, compiled for the wider set.

#include "GrainMixKernel.h"
#include "HeadKernel.h"
#include "PhaseKernel.h"
#include "KernelInline.h"
#include "ReadPointKernel.h"
#include "SineBatch.h"
#include "TanhKernel.h"
#include "primitives/FastSine.h"

#include <xsimd/xsimd.hpp>

#if XSIMD_WITH_AVX512F
 #include <immintrin.h>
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

/** True where a multiply-add below is a single fused instruction. */
template <class Arch>
constexpr bool fusesMultiplyAdd = std::is_same_v<Arch, xsimd::fma3<xsimd::avx2>> || isAvx512<Arch>
#if XSIMD_WITH_NEON64
                                  || std::is_same_v<Arch, xsimd::neon64>
#endif
    ;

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

/** sine() on every lane of G batches at once: the batches' chains interleave, so the
    polynomial's latency is paid once per group rather than once per batch. x and s hold
    G · width doubles each, aligned. */
template <class Arch, std::size_t G>
HALCYNE_KERNEL_INLINE void sineGroup (const double* x, double* s) noexcept
{
    using namespace fastSine;
    using B = Doubles<Arch>;
    constexpr std::size_t width = B::size;

    const B shift (roundingShift);
    B turns[G], r[G], r2[G], p[G];

    for (std::size_t g = 0; g < G; ++g)
    {
        const auto xs = B::load_aligned (x + g * width);
        turns[g] = (xs * B (inversePi) + shift) - shift;
        r[g] = (xs - turns[g] * B (piHigh)) - turns[g] * B (piLow);
        r2[g] = r[g] * r[g];
        p[g] = B (c15);
    }

    constexpr double coefficients[] { c13, c11, c9, c7, c5, c3 };

    for (const auto c : coefficients)
        for (std::size_t g = 0; g < G; ++g)
            p[g] = multiplyAdd<Arch> (p[g], r2[g], B (c));

    for (std::size_t g = 0; g < G; ++g)
    {
        const auto sine = r[g] + r[g] * r2[g] * p[g];

        // turns is a whole number: it is odd when halving and rounding leaves a remainder.
        const auto halfTurns = (turns[g] * B (0.5) + shift) - shift;
        const auto odd = turns[g] != halfTurns * B (2.0);
        xsimd::select (odd, -sine, sine).store_aligned (s + g * width);
    }
}

/** sine() on the first n of x (aligned, zero-padded to whole batches) into s. */
template <class Arch>
HALCYNE_KERNEL_INLINE void sines (const double* x, double* s, int n) noexcept
{
    constexpr int width = (int) Doubles<Arch>::size;
    const auto batches = (n + width - 1) / width;
    int b = 0;

    for (; b + 4 <= batches; b += 4)
        sineGroup<Arch, 4> (x + b * width, s + b * width);

    if (b + 2 <= batches)
    {
        sineGroup<Arch, 2> (x + b * width, s + b * width);
        b += 2;
    }

    if (b < batches)
        sineGroup<Arch, 1> (x + b * width, s + b * width);
}

/** Rounds each s[i] to float where s ± guard·|s| round alike; the other indices go to ask.
    Returns how many were asked. Both loops vectorise; the last one runs only when some lane
    sits near the middle of two floats. */
template <class Arch>
HALCYNE_KERNEL_INLINE int roundOrAsk (const double* s, int n, double guard, float* out, int* ask) noexcept
{
    using Floats = xsimd::batch<float, Arch>;
    constexpr int width = (int) Floats::size;
    alignas (64) float below[sineBatch::maxBatch];
    alignas (64) float above[sineBatch::maxBatch];

    for (int i = 0; i < n; ++i)
    {
        const auto margin = guard * __builtin_fabs (s[i]);
        below[i] = (float) (s[i] - margin);
        above[i] = (float) (s[i] + margin);
    }

    for (int i = n; i % width != 0; ++i)   // the last batch's spare lanes agree
        below[i] = above[i] = 0.0f;

    auto split = xsimd::batch_bool<float, Arch> (false);

    for (int i = 0; i < n; i += width)
    {
        const auto b = Floats::load_aligned (below + i), a = Floats::load_aligned (above + i);
        split = split | (b < a) | (b > a);
    }

    for (int i = 0; i < n; ++i)
        out[i] = below[i];

    if (! xsimd::any (split))
        return 0;

    int asked = 0;

    for (int i = 0; i < n; ++i)
        if (below[i] < above[i] || below[i] > above[i])
            ask[asked++] = i;

    return asked;
}

template <class Arch>
void sinesToFloat (const double* x, float* out, int n) noexcept
{
    constexpr int width = (int) Doubles<Arch>::size;
    alignas (64) double lanes[sineBatch::maxBatch];
    alignas (64) double s[sineBatch::maxBatch];
    int ask[sineBatch::maxBatch];

    for (int i = 0; i < n; ++i)
        lanes[i] = x[i];

    for (int i = n; i % width != 0; ++i)   // the last batch's spare lanes
        lanes[i] = 0.0;

    sines<Arch> (lanes, s, n);
    const auto asked = roundOrAsk<Arch> (s, n, fastSine::roundingGuard, out, ask);

    for (int k = 0; k < asked; ++k)
        out[ask[k]] = (float) __builtin_sin (x[ask[k]]);
}

/** a / b rounded once, as the division gives it. With fused multiply-adds and y = 1 / b (itself
    rounded once), the product a · y is corrected by its exact remainder a − b · (a · y):
    Markstein's theorem makes the result the correctly rounded quotient for any a and b away from
    overflow and underflow. Without them, the division. */
template <class Arch>
HALCYNE_KERNEL_INLINE Doubles<Arch> quotient (const Doubles<Arch>& a, const Doubles<Arch>& b, const Doubles<Arch>& y) noexcept
{
    if constexpr (fusesMultiplyAdd<Arch>)
    {
        const auto q = a * y;
        return multiplyAdd<Arch> (negatedMultiplyAdd<Arch> (q, b, a), y, q);
    }
    else
    {
        (void) y;
        return a / b;
    }
}

template <class Arch>
void windowsToFloat (const double* positions, double length, double inverseLength, float* out, int n) noexcept
{
    using B = Doubles<Arch>;
    constexpr int width = (int) B::size;
    alignas (64) double arguments[sineBatch::maxBatch];
    alignas (64) double s[sineBatch::maxBatch];
    int ask[sineBatch::maxBatch];
    const B lengths (length), inverseLengths (inverseLength);

    for (int i = 0; i < n; i += width)
    {
        if (i + width <= n)
        {
            // As the scalar π · p / length: the product first, then the quotient.
            const auto a = quotient<Arch> (B (fastSine::pi) * B::load_unaligned (positions + i), lengths, inverseLengths);
            a.store_aligned (arguments + i);
        }
        else
        {
            for (int k = i; k < i + width; ++k)   // the spare lanes of the last batch take 0
                arguments[k] = k < n ? fastSine::pi * positions[k] / length : 0.0;
        }
    }

    sines<Arch> (arguments, s, n);
    const auto asked = roundOrAsk<Arch> (s, n, fastSine::roundingGuard, out, ask);

    for (int k = 0; k < asked; ++k)
        out[ask[k]] = (float) __builtin_sin (arguments[ask[k]]);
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

    auto outsideTheFold = xsimd::batch_bool<double, Arch> (false);

    for (int i = 0; i < n; i += width)
    {
        const auto v = B::load_aligned (lanes + i);
        outsideTheFold = outsideTheFold | ! (xsimd::abs (v) < B ((double) largest));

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

    if (xsimd::any (outsideTheFold))
        for (int i = 0; i < n; ++i)
            if (! (x[i] < largest && x[i] > -largest))
                out[i] = __builtin_sinf (x[i]);
}

/** The kernels for one instruction set. */
template <class Arch>
constexpr SineKernelSet kernelSetFor (const char* name) noexcept
{
    return { &sinesToFloat<Arch>, &windowsToFloat<Arch>, &floatSines<Arch>, &readPoints<Arch>, &advanceHeads<Arch>,
             &grainMixes<Arch>, &tanhs<Arch>, &cyclesToAngles<Arch>, name };
}

} // namespace halcyne::sineKernelCode
