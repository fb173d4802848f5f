#pragma once

// The batched sines, written once over xsimd's batch types and instantiated once per
// instruction set (SineKernelsBaseline.cpp, SineKernelsAvx2.cpp). Include it nowhere else.
//
// Each lane evaluates the polynomial of the scalar sine() in primitives/FastSine.h; where the
// instruction set has fused multiply-adds, the Horner steps use them. Either way a lane is
// within the guard of the true sine, so its float is the library's float, as the scalar one
// is: the instruction set never changes the result.
//
// Only templates on the instruction set and plain loops live here: a file compiled for AVX2
// must not emit an ordinary inline function that a baseline caller could end up using.

#include "SineBatch.h"
#include "primitives/FastSine.h"

#include <xsimd/xsimd.hpp>

#include <cmath>
#include <cstddef>

namespace halcyne::sineKernelCode
{

template <class Arch>
using Doubles = xsimd::batch<double, Arch>;

#define HALCYNE_KERNEL_INLINE [[gnu::always_inline]] inline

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

    for (const auto c : { c13, c11, c9, c7, c5, c3 })
        for (std::size_t g = 0; g < G; ++g)
            p[g] = xsimd::fma (p[g], r2[g], B (c));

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
    Returns how many were asked. The first loop vectorises; the second rarely finds anything. */
template <class Arch>
HALCYNE_KERNEL_INLINE int roundOrAsk (const double* s, int n, double guard, float* out, int* ask) noexcept
{
    float above[sineBatch::maxBatch];

    for (int i = 0; i < n; ++i)
    {
        const auto margin = guard * std::abs (s[i]);
        out[i] = (float) (s[i] - margin);
        above[i] = (float) (s[i] + margin);
    }

    int asked = 0;

    for (int i = 0; i < n; ++i)
        if (out[i] < above[i] || out[i] > above[i])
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
        out[ask[k]] = (float) std::sin (x[ask[k]]);
}

template <class Arch>
void windowsToFloat (const double* positions, const double* lengths, float* out, int n) noexcept
{
    using B = Doubles<Arch>;
    constexpr int width = (int) B::size;
    alignas (64) double arguments[sineBatch::maxBatch];
    alignas (64) double s[sineBatch::maxBatch];
    int ask[sineBatch::maxBatch];

    for (int i = 0; i < n; i += width)
    {
        if (i + width <= n)
        {
            // As the scalar π · p / length: the product first, then the quotient.
            const auto a = B (fastSine::pi) * B::load_unaligned (positions + i) / B::load_unaligned (lengths + i);
            a.store_aligned (arguments + i);
        }
        else
        {
            for (int k = i; k < i + width; ++k)   // the spare lanes of the last batch take 0
                arguments[k] = k < n ? fastSine::pi * positions[k] / lengths[k] : 0.0;
        }
    }

    sines<Arch> (arguments, s, n);
    const auto asked = roundOrAsk<Arch> (s, n, fastSine::roundingGuard, out, ask);

    for (int k = 0; k < asked; ++k)
        out[ask[k]] = (float) std::sin (arguments[ask[k]]);
}

/** The kernels for one instruction set. */
template <class Arch>
constexpr SineKernelSet kernelSetFor (const char* name) noexcept
{
    return { &sinesToFloat<Arch>, &windowsToFloat<Arch>, name };
}

} // namespace halcyne::sineKernelCode
