#pragma once

// The batched grain mixes, written once over xsimd's batch types. Include it only from
// KernelTable.h.
//
// Each sample's mix is what a grain voice's mix gives: every head's interpolated read (the
// first sample plus the fraction of the difference to the next), times its window, added in
// head order to 0, times the gain. A batch of floats holds whole samples, a head in each lane
// and a sample's four heads in neighbouring lanes, so the in-order sum is three broadcasts
// within each group of four.

#include "dsp/simd/KernelInline.h"
#include "dsp/simd/Kernels.h"
#include "dsp/simd/LaneIntrinsics.h"

#include <xsimd/xsimd.hpp>

#include <cstddef>
#include <cstdint>

namespace halcyne::kernelCode
{

/** The lanes' sample numbers within a step: lane j belongs to sample j / 4. */
template <class Arch>
HALCYNE_KERNEL_INLINE xsimd::batch<std::int32_t, Arch> samplesOfHeadLanes() noexcept
{
    using I = xsimd::batch<std::int32_t, Arch>;
    alignas (64) std::int32_t samples[I::size];

    for (std::size_t j = 0; j < I::size; ++j)
        samples[j] = (std::int32_t) (j / kernelLanes::headsPerVoice);

    return I::load_aligned (samples);
}

/** One step of grainMixes(): a float batch's worth of lanes, whole samples from sample.
    Returns the step's late samples as bits from bit 0. */
template <class Arch>
HALCYNE_KERNEL_INLINE std::uint32_t grainMixStep (const float* history, int length, int firstNewIndex, const int* first,
                                                  const float* fraction, const float* window, float gain, int sample,
                                                  float* mixes) noexcept
{
    using F = Floats<Arch>;
    using I = xsimd::batch<std::int32_t, Arch>;
    static_assert (kernelLanes::headsPerVoice == 4 && F::size % 4 == 0, "a sample's heads fill a group of four lanes");
    static_assert (I::size == F::size);

    // A lane is late where its first sample lies at most its sample's number of writes after the
    // first new index, or just before that index: then its neighbour is the first new sample.
    const I zero (0), lengthI (length);
    auto fromNew = I::load_unaligned (first) - I (firstNewIndex);
    fromNew = xsimd::select (fromNew < zero, fromNew + lengthI, fromNew);
    const auto late = (fromNew <= I (sample) + samplesOfHeadLanes<Arch>()) | (fromNew == I (length - 1));

    F x0, x1;
    neighbourReads<Arch> (history, first, x0, x1);
    const auto value = x0 + F::load_unaligned (fraction) * (x1 - x0);
    const auto weighed = value * F::load_unaligned (window);

    // Only the first lane of each group of four is kept: it adds its group's heads in order.
    auto sum = F (0.0f) + weighed;
    sum = sum + broadcastInFours<1, Arch> (weighed);
    sum = sum + broadcastInFours<2, Arch> (weighed);
    sum = sum + broadcastInFours<3, Arch> (weighed);
    storeFirstOfFours<Arch> (mixes, F (gain) * sum);

    return groupsOfFourWithAny<Arch> (xsimd::bool_cast (late));
}

/** mixes[t] = gain · (0 + Σₖ read (first, fraction of lane 4t + k) · window[4t + k]), summed in
    head order, for t < n ≤ 32; each read is the history's first sample plus the fraction of the
    difference to the sample after it (the history holds length + 1 samples, the last a copy of
    the first). Returns bit t set where sample t reads an index that the plan writes before it
    (at most t writes after firstNewIndex): its mix was taken from the history as it was, and is
    to be found again once the index holds its sample. */
template <class Arch>
std::uint32_t grainMixes (const float* history, int length, int firstNewIndex, const int* first, const float* fraction,
                          const float* window, float gain, int n, float* mixes) noexcept
{
    constexpr int heads = kernelLanes::headsPerVoice;
    constexpr int lanes = (int) Floats<Arch>::size;
    constexpr int samplesPerStep = lanes / heads;
    std::uint32_t late = 0;
    int t = 0;

    for (; t + samplesPerStep <= n; t += samplesPerStep)
        late |= grainMixStep<Arch> (history, length, firstNewIndex, first + t * heads, fraction + t * heads,
                                    window + t * heads, gain, t, mixes + t) << t;

    if (t < n)
    {
        // The last samples go through the same step, padded with silent reads of index 0.
        int f[(std::size_t) lanes] {};
        float x[(std::size_t) lanes] {}, w[(std::size_t) lanes] {}, m[(std::size_t) samplesPerStep];
        const auto used = (n - t) * heads;

        for (int k = 0; k < used; ++k)
        {
            f[k] = first[t * heads + k];
            x[k] = fraction[t * heads + k];
            w[k] = window[t * heads + k];
        }

        const auto stepLate = grainMixStep<Arch> (history, length, firstNewIndex, f, x, w, gain, t, m);
        late |= (stepLate & ((1u << (n - t)) - 1u)) << t;

        for (int k = 0; k < n - t; ++k)
            mixes[t + k] = m[k];
    }

    return late;
}

} // namespace halcyne::kernelCode
