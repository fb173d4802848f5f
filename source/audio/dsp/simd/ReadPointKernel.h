#pragma once

// The batched delay-line read points, written once over xsimd's batch types. Include it only
// from KernelTable.h.
//
// Each lane does what InterpolatedDelayLine::readPoint() does for a clamped distance: the same
// comparisons as selects, the same subtraction and truncation. The indices are worked out in
// doubles, where every whole number of a line's length is exact, and stored as ints.

#include "dsp/simd/KernelInline.h"
#include "dsp/simd/Kernels.h"
#include "dsp/simd/LaneIntrinsics.h"

#include <xsimd/xsimd.hpp>

#include <cstddef>

namespace halcyne::kernelCode
{

/** A batch's worth of read points, from its write indices (whole numbers, as doubles) and its
    distances. */
template <class Arch>
HALCYNE_KERNEL_INLINE void readPointsAt (const Doubles<Arch>& writeIndices, Doubles<Arch> d, double maxDistance,
                                         int length, int* first, int* second, float* fraction) noexcept
{
    using B = Doubles<Arch>;
    const B zero (0.0), maxD (maxDistance), lengthD ((double) length), lastD ((double) (length - 1));

    // jlimit (0, maxDistance, d), with NaN reading at 0 as readPoint() reads it. −0 may come out
    // as 0, which the subtraction below cannot tell apart.
    d = xsimd::select (d > zero, d, zero);
    d = xsimd::select (d < maxD, d, maxD);

    auto r = writeIndices - d;
    r = xsimd::select (r < zero, r + lengthD, r);

    // r is in [0, length]: truncation is its floor, and one step wraps an index.
    const auto whole = truncated<Arch> (r);
    const auto firstIndex = xsimd::select (whole > lastD, whole - lengthD, whole);
    const auto next = firstIndex + B (1.0);
    storeAsInts<Arch> (first, firstIndex);
    storeAsInts<Arch> (second, xsimd::select (next > lastD, zero, next));
    storeAsFloats<Arch> (fraction, r - whole);
}

/** readPointsAt() for the last count (< a batch) lanes of a run: the step runs on a copy padded
    with reads at 0, and only the run's lanes are kept. */
template <class Arch>
HALCYNE_KERNEL_INLINE void readPointsAtPadded (const Doubles<Arch>& writeIndices, const double* distances, int count,
                                               double maxDistance, int length, int* first, int* second,
                                               float* fraction) noexcept
{
    constexpr auto width = Doubles<Arch>::size;
    alignas (64) double d[width] {};
    int f[width], s[width];
    float x[width];

    for (int k = 0; k < count; ++k)
        d[k] = distances[k];

    readPointsAt<Arch> (writeIndices, Doubles<Arch>::load_aligned (d), maxDistance, length, f, s, x);

    for (int k = 0; k < count; ++k)
    {
        first[k] = f[k];
        second[k] = s[k];
        fraction[k] = x[k];
    }
}

/** Lane j of a batch holds (first + j) / lanesPerSample: how many more writes a lane's sample
    follows, for runs of lanes that take lanesPerSample lanes to a sample. */
template <class Arch>
HALCYNE_KERNEL_INLINE Doubles<Arch> samplesOfLanes (int first, int lanesPerSample) noexcept
{
    constexpr auto width = Doubles<Arch>::size;
    alignas (64) double samples[width];

    for (std::size_t j = 0; j < width; ++j)
        samples[j] = (double) ((first + (int) j) / lanesPerSample);

    return Doubles<Arch>::load_aligned (samples);
}

/** The write indices of a batch of lanes, the first of them a lane of the given sample,
    lanesPerSample lanes to a sample: the line's write index once it has taken that sample's
    number of writes after writeIndex, as a double. */
template <class Arch>
HALCYNE_KERNEL_INLINE Doubles<Arch> writeIndicesOfLanes (int writeIndex, int length, int sample, int firstLane,
                                                         int lanesPerSample) noexcept
{
    using B = Doubles<Arch>;
    const B lengthD ((double) length);
    const auto w = B ((double) (writeIndex + sample)) + samplesOfLanes<Arch> (firstLane, lanesPerSample);
    return xsimd::select (w >= lengthD, w - lengthD, w);
}

/** One step of allpassReadPoints(): a float batch's worth of samples, from sample t. */
template <class Arch>
HALCYNE_KERNEL_INLINE void allpassReadPointStep (const float* sines, float depth, float delay, float minDistance,
                                                 float maxDistance, int writeIndex, int length, int t, int* first,
                                                 int* second, float* fraction) noexcept
{
    using F = Floats<Arch>;
    constexpr int width = (int) Doubles<Arch>::size;

    // The distance in float, as ModulatedAllpass::readDistance() takes it: each step rounded.
    auto d = F::load_unaligned (sines) * F (depth) + F (delay);
    d = xsimd::select (d < F (minDistance), F (minDistance), d);
    d = xsimd::select (d < F (0.0f), F (0.0f), xsimd::select (F (maxDistance) < d, F (maxDistance), d));

    // Sample t + i reads after t + i more writes.
    constexpr int oneLanePerSample = 1;
    Doubles<Arch> low, high;
    widenedHalves<Arch> (d, low, high);
    readPointsAt<Arch> (writeIndicesOfLanes<Arch> (writeIndex, length, t, 0, oneLanePerSample), low,
                        (double) maxDistance, length, first, second, fraction);
    readPointsAt<Arch> (writeIndicesOfLanes<Arch> (writeIndex, length, t, width, oneLanePerSample), high,
                        (double) maxDistance, length, first + width, second + width, fraction + width);
}

/** The read points of a modulated allpass over n samples, from the LFO's sine of each:
    readPoint (writeIndex + t (wrapped once), length, readDistance) for sample t, where
    readDistance is ModulatedAllpass::readDistance() in float,
    jlimit (0, maxDistance, max (sines[t] · depth + delay, minDistance)), widened to double. */
template <class Arch>
void allpassReadPoints (const float* sines, float depth, float delay, float minDistance, float maxDistance, int writeIndex,
                        int length, int n, int* first, int* second, float* fraction) noexcept
{
    constexpr auto width = (int) Floats<Arch>::size;
    int t = 0;

    for (; t + width <= n; t += width)
        allpassReadPointStep<Arch> (sines + t, depth, delay, minDistance, maxDistance, writeIndex, length, t, first + t,
                                    second + t, fraction + t);

    if (t < n)
    {
        // The last samples go through the same step, padded with zero sines.
        float s[(std::size_t) width] {}, x[(std::size_t) width];
        int f[(std::size_t) width], w[(std::size_t) width];

        for (int k = 0; k < n - t; ++k)
            s[k] = sines[t + k];

        allpassReadPointStep<Arch> (s, depth, delay, minDistance, maxDistance, writeIndex, length, t, f, w, x);

        for (int k = 0; k < n - t; ++k)
        {
            first[t + k] = f[k];
            second[t + k] = w[k];
            fraction[t + k] = x[k];
        }
    }
}

/** Where each lane's read falls, for reads placed sample by sample, lanesPerSample lanes to a
    sample (1, or a whole multiple of 8): lane i reads once the line has taken i / lanesPerSample more writes
    after writeIndex, at readPoint (that write index, length, jlimit (0, maxDistance,
    distances[i])). The write indices are made here: an array of them, written lane by lane just
    before, would be read back before its stores could be forwarded. */
template <class Arch>
void readPointsBySample (const double* distances, double maxDistance, int writeIndex, int length, int lanesPerSample,
                         int lanes, int* first, int* second, float* fraction) noexcept
{
    using B = Doubles<Arch>;
    constexpr int width = (int) B::size;
    static_assert (8 % width == 0, "a sample's lanes fill whole batches");
    int i = 0;

    if (lanesPerSample == 1)
    {
        // Each lane a sample of its own: the batch's write indices count up from the first.
        const auto ahead = samplesOfLanes<Arch> (0, lanesPerSample);
        const B lengthD ((double) length);

        for (; i < lanes; i += width)
        {
            auto w = B ((double) (writeIndex + i)) + ahead;
            w = xsimd::select (w >= lengthD, w - lengthD, w);

            if (i + width <= lanes)
                readPointsAt<Arch> (w, B::load_unaligned (distances + i), maxDistance, length, first + i, second + i,
                                    fraction + i);
            else
                readPointsAtPadded<Arch> (w, distances + i, lanes - i, maxDistance, length, first + i, second + i,
                                          fraction + i);
        }
    }
    else
    {
        for (int sample = 0; i < lanes; ++sample)
        {
            const auto next = writeIndex + sample;
            const auto w = B ((double) (next >= length ? next - length : next));

            for (const auto end = i + lanesPerSample; i < end; i += width)
                readPointsAt<Arch> (w, B::load_unaligned (distances + i), maxDistance, length, first + i, second + i,
                                    fraction + i);
        }
    }
}

/** The read points of a grain voice's heads over n samples (n ≤ 32, n ≤ length), heads in lanes
    4t … 4t + 3 of sample t, each at its position behind the newest sample: readPoint (the write
    index t writes after writeIndex, length, jlimit (0, maxDistance, positions[lane])). */
template <class Arch>
void headReadPoints (const double* positions, double maxDistance, int writeIndex, int length, int n, int* first,
                     int* second, float* fraction) noexcept
{
    // A batch holds whole samples' heads or part of one sample's; a last batch that would run
    // past the plan is padded with reads at 0. Each batch makes its write indices from its first
    // sample afresh: stepped on from the batch before, they would chain every batch to the one
    // before it.
    using B = Doubles<Arch>;
    constexpr int width = (int) B::size;
    constexpr int heads = kernelLanes::headsPerVoice;
    static_assert (width % heads == 0 || heads % width == 0, "a batch holds whole samples or part of one");
    const auto lanes = n * heads;
    int i = 0;

    for (; i + width <= lanes; i += width)
        readPointsAt<Arch> (writeIndicesOfLanes<Arch> (writeIndex, length, i / heads, 0, heads),
                            B::load_unaligned (positions + i), maxDistance, length, first + i, second + i, fraction + i);

    if (i < lanes)
        readPointsAtPadded<Arch> (writeIndicesOfLanes<Arch> (writeIndex, length, i / heads, 0, heads), positions + i,
                                  lanes - i, maxDistance, length, first + i, second + i, fraction + i);
}

} // namespace halcyne::kernelCode
