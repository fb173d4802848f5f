#pragma once

// The batched sines: LFO sines, sines of float angles and grain windows. Include it only from
// KernelTable.h.
//
// Each lane runs the steps of the scalar sineToFloat() and windowToFloat() themselves (the
// templates of primitives/FastSine.h): the fold in doubles, then the polynomial in floats, twice
// as many lanes at a time. Every step rounds on its own, so no instruction set changes a result.

#include "dsp/simd/KernelInline.h"
#include "dsp/simd/Kernels.h"
#include "dsp/simd/LaneIntrinsics.h"
#include "dsp/simd/PhaseKernel.h"
#include "dsp/primitives/FastSine.h"

#include <cstddef>

namespace halcyne::kernelCode
{

/** Stores a batch of count (≤ a batch) floats. */
template <class Arch>
HALCYNE_KERNEL_INLINE void storeFirst (float* out, const Floats<Arch>& x, int count) noexcept
{
    if (count == (int) Floats<Arch>::size)
    {
        x.store_unaligned (out);
        return;
    }

    alignas (64) float lanes[Floats<Arch>::size];
    x.store_aligned (lanes);

    for (int k = 0; k < count; ++k)
        out[k] = lanes[k];
}

/** sineToFloat() of n doubles (readable, with any finite values, up to a whole number of float
    batches) into out. */
template <class Arch>
HALCYNE_KERNEL_INLINE void sinesOf (const double* x, float* out, int n) noexcept
{
    constexpr int width = (int) Doubles<Arch>::size;
    constexpr int floatWidth = (int) Floats<Arch>::size;

    for (int i = 0; i < n; i += floatWidth)
    {
        const auto low = fastSine::folded (Doubles<Arch>::load_unaligned (x + i));
        const auto high = fastSine::folded (Doubles<Arch>::load_unaligned (x + i + width));
        storeFirst<Arch> (out + i, fastSine::sineOfFolded (narrowed<Arch> (low, high)), n - i < floatWidth ? n - i : floatWidth);
    }
}

template <class Arch>
void lfoSines (double* phases, const double* increments, int lanes, int n, float* sines) noexcept
{
    constexpr int floatWidth = (int) Floats<Arch>::size;
    static_assert (maxSteppedPhases >= kernelLanes::maxPhaseLanes * kernelLanes::maxLfoSamples + floatWidth);

    alignas (64) double now[(std::size_t) maxSteppedPhases];
    stepPhases<Arch> (phases, increments, 2.0 * fastSine::pi, lanes, n, now);

    // The last float batch's spare lanes.
    const auto count = n * lanes;

    for (int i = count; i % floatWidth != 0; ++i)
        now[i] = 0.0;

    sinesOf<Arch> (now, sines, count);
}

/** Runs step (values, i, count) over n values in whole float batches: values + i holds a
    float batch's worth from i, taken straight from values where it holds them, else from a copy
    of the last ones padded with zeros; count of them (≤ a float batch) are wanted. */
template <class Arch, typename Value, typename Step>
HALCYNE_KERNEL_INLINE void inFloatBatches (const Value* values, int n, Step&& step) noexcept
{
    constexpr int floatWidth = (int) Floats<Arch>::size;
    int i = 0;

    for (; i + floatWidth <= n; i += floatWidth)
        step (values + i, i, floatWidth);

    if (i < n)
    {
        alignas (64) Value last[(std::size_t) floatWidth] {};

        for (int k = i; k < n; ++k)
            last[k - i] = values[k];

        step (last, i, n - i);
    }
}

template <class Arch>
void sinesOfFloats (const float* x, float* out, int n) noexcept
{
    inFloatBatches<Arch> (x, n, [out] (const float* angles, int i, int count)
    {
        Doubles<Arch> low, high;
        widenedHalves<Arch> (Floats<Arch>::load_unaligned (angles), low, high);
        const auto sines = fastSine::sineOfFolded (narrowed<Arch> (fastSine::folded (low), fastSine::folded (high)));
        storeFirst<Arch> (out + i, sines, count);
    });
}

template <class Arch>
void windowsToFloat (const double* positions, double inverseLength, float* out, int n) noexcept
{
    constexpr int width = (int) Doubles<Arch>::size;
    const Doubles<Arch> inverseLengths (inverseLength);

    inFloatBatches<Arch> (positions, n, [&] (const double* p, int i, int count)
    {
        const auto low = fastSine::windowAngle (Doubles<Arch>::load_unaligned (p) * inverseLengths);
        const auto high = fastSine::windowAngle (Doubles<Arch>::load_unaligned (p + width) * inverseLengths);
        storeFirst<Arch> (out + i, fastSine::sineOfFolded (narrowed<Arch> (low, high)), count);
    });
}

} // namespace halcyne::kernelCode
