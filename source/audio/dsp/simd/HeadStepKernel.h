#pragma once

// The batched grain-head steps, written once over xsimd's batch types. Include it only from
// KernelTable.h.
//
// Each lane does what a grain voice does to one head while no head reaches the end of its
// grain: the same subtraction and the same clamp, as selects. A voice's four heads sit in
// neighbouring lanes and share its step.

#include "dsp/simd/KernelInline.h"
#include "dsp/simd/Kernels.h"
#include "dsp/simd/LaneIntrinsics.h"

#include <xsimd/xsimd.hpp>

#include <cstddef>

namespace halcyne::kernelCode
{

/** advanceHeads() for a whole number of batches known when compiled, so that the heads stay in
    registers. */
template <class Arch, int batches>
HALCYNE_KERNEL_INLINE int advanceHeadBatches (double* heads, const double* steps, const double* sizes, const double* lasts,
                                              int n, double* positions, int voiceStride) noexcept
{
    using B = xsimd::batch<double, Arch>;
    constexpr int width = (int) B::size;
    constexpr int lanes = batches * width;
    constexpr int headsPerVoice = kernelLanes::headsPerVoice;

    const B zero (0.0);
    B head[(std::size_t) batches], size[(std::size_t) batches], last[(std::size_t) batches];

    for (int b = 0; b < batches; ++b)
    {
        head[b] = B::load_unaligned (heads + b * width);
        size[b] = B::load_unaligned (sizes + b * width);
        last[b] = B::load_unaligned (lasts + b * width);
    }

    constexpr int voices = lanes / headsPerVoice;
    int t = 0;

    for (; t < n; ++t)
    {
        const auto* step = steps + t * voices;
        B moved[(std::size_t) batches];
        auto inside = xsimd::batch_bool<double, Arch> (true);

        for (int b = 0; b < batches; ++b)
        {
            moved[b] = head[b] - stepsOfHeads<Arch> (step + b * width / headsPerVoice);
            inside = inside & (moved[b] >= zero) & (moved[b] < size[b]);   // NaN is outside too
        }

        // A head at the end of its grain takes the voice's own step, jitter and all.
        if (! xsimd::all (inside))
            break;

        for (int b = 0; b < batches; ++b)
        {
            // As jlimit (0, last, moved) for a moved that is known not to be below 0.
            head[b] = xsimd::select (last[b] < moved[b], last[b], moved[b]);

            // A batch's first four lanes are one voice's heads; any next four, the next voice's.
            const auto placed = [&] (int lane)
            { return positions + (lane / headsPerVoice) * voiceStride + t * headsPerVoice + lane % headsPerVoice; };

            auto* const secondVoice = width > headsPerVoice ? placed (b * width + headsPerVoice) : nullptr;
            storeHeads<Arch> (placed (b * width), secondVoice, head[b]);
        }
    }

    for (int b = 0; b < batches; ++b)
        head[b].store_unaligned (heads + b * width);

    return t;
}

/** advanceHeads() with its batch count chosen from those the lanes can hold. */
template <class Arch, int batches = 1>
HALCYNE_KERNEL_INLINE int advanceHeadsIn (int numBatches, double* heads, const double* steps, const double* sizes,
                                          const double* lasts, int n, double* positions, int voiceStride) noexcept
{
    constexpr int maxBatches = kernelLanes::maxHeadLanes / (int) xsimd::batch<double, Arch>::size;

    if constexpr (batches < maxBatches)
        if (numBatches != batches)
            return advanceHeadsIn<Arch, batches + 1> (numBatches, heads, steps, sizes, lasts, n, positions, voiceStride);

    return advanceHeadBatches<Arch, batches> (heads, steps, sizes, lasts, n, positions, voiceStride);
}

template <class Arch>
int advanceHeads (double* heads, const double* steps, const double* sizes, const double* lasts, int lanes, int n,
                  double* positions, int voiceStride) noexcept
{
    constexpr int width = (int) xsimd::batch<double, Arch>::size;
    static_assert (kernelLanes::headLaneMultiple % width == 0);

    return advanceHeadsIn<Arch> (lanes / width, heads, steps, sizes, lasts, n, positions, voiceStride);
}

} // namespace halcyne::kernelCode
