#pragma once

// The batched delay-line read points, written once over xsimd's batch types and instantiated
// once per instruction set, with the sine kernels (SineKernels.h). Include it nowhere else.
//
// Each lane does what InterpolatedDelayLine::readPoint() does for a clamped distance: the same
// comparisons as selects, the same subtraction and truncation. Only x86 has a batched form
// here; other instruction sets run the scalar code. As in SineKernels.h, the x86 forms use
// nothing but templates on the instruction set and intrinsics, so the AVX2 and AVX-512 files
// never emit an ordinary inline function that a baseline caller could pick up.

#include "KernelInline.h"
#include "SineBatch.h"
#include "primitives/DelayLine.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <type_traits>

#if XSIMD_WITH_SSE2
 #include <immintrin.h>   // every x86 instruction set's intrinsics; a kernel uses only its own
#endif

namespace halcyne::sineKernelCode
{

#if XSIMD_WITH_SSE2
/** True for the x86 instruction sets that have a batched form here: SSE2 (two lanes a step),
    AVX (four) and AVX-512 (eight). */
template <class Arch>
constexpr bool batchesReadPoints = std::is_base_of_v<xsimd::avx, Arch> || std::is_base_of_v<xsimd::sse2, Arch>
#if XSIMD_WITH_AVX512F
                                   || std::is_base_of_v<xsimd::avx512f, Arch>
#endif
    ;

/** The integer half of a read-point step: a batch's write indices and sample indices, one
    32-bit lane per double lane. */
template <class Arch>
struct ReadPointIndices
{
    using B = xsimd::batch<double, Arch>;

#if XSIMD_WITH_AVX512F
    static constexpr bool avx512 = std::is_base_of_v<xsimd::avx512f, Arch>;
#else
    static constexpr bool avx512 = false;
#endif
    static constexpr bool avx = std::is_base_of_v<xsimd::avx, Arch>;

    HALCYNE_KERNEL_INLINE static B widened (const int* indices) noexcept
    {
#if XSIMD_WITH_AVX512F
        if constexpr (avx512)
            return _mm512_cvtepi32_pd (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (indices)));
        else
#endif
        if constexpr (avx)
            return _mm256_cvtepi32_pd (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (indices)));
        else
            return _mm_cvtepi32_pd (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (indices)));
    }

    /** Truncates r to whole samples w, wraps w ≥ length to w − length into first[], the next
        sample (wrapping to 0) into second[], and stores r − w as floats into fraction[]. */
    HALCYNE_KERNEL_INLINE static void store (const B& r, int length, int* first, int* second, float* fraction) noexcept
    {
#if XSIMD_WITH_AVX512F
        if constexpr (avx512)
        {
            const auto lengthI = _mm256_set1_epi32 (length), lastI = _mm256_set1_epi32 (length - 1);
            const auto whole = _mm512_cvttpd_epi32 (r);
            const auto firstI = _mm256_sub_epi32 (whole, _mm256_and_si256 (_mm256_cmpgt_epi32 (whole, lastI), lengthI));
            const auto next = _mm256_add_epi32 (firstI, _mm256_set1_epi32 (1));
            const auto secondI = _mm256_andnot_si256 (_mm256_cmpgt_epi32 (next, lastI), next);
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (first), firstI);
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (second), secondI);
            _mm256_storeu_ps (fraction, _mm512_cvtpd_ps (r - B (_mm512_cvtepi32_pd (whole))));
            return;
        }
        else
#endif
        {
            const auto lengthI = _mm_set1_epi32 (length), lastI = _mm_set1_epi32 (length - 1);
            __m128i whole;

            if constexpr (avx)
                whole = _mm256_cvttpd_epi32 (r);
            else
                whole = _mm_cvttpd_epi32 (r);

            const auto firstI = _mm_sub_epi32 (whole, _mm_and_si128 (_mm_cmpgt_epi32 (whole, lastI), lengthI));
            const auto next = _mm_add_epi32 (firstI, _mm_set1_epi32 (1));
            const auto secondI = _mm_andnot_si128 (_mm_cmpgt_epi32 (next, lastI), next);

            if constexpr (avx)
            {
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (first), firstI);
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (second), secondI);
                _mm_storeu_ps (fraction, _mm256_cvtpd_ps (r - B (_mm256_cvtepi32_pd (whole))));
            }
            else
            {
                _mm_storel_epi64 (reinterpret_cast<__m128i*> (first), firstI);
                _mm_storel_epi64 (reinterpret_cast<__m128i*> (second), secondI);
                _mm_storel_pi (reinterpret_cast<__m64*> (fraction), _mm_cvtpd_ps (r - B (_mm_cvtepi32_pd (whole))));
            }
        }
    }
};

/** A batch's worth of read points, from its write indices (whole numbers, as doubles) and its
    distances. */
template <class Arch>
HALCYNE_KERNEL_INLINE void readPointsAt (const xsimd::batch<double, Arch>& writeIndices, xsimd::batch<double, Arch> d,
                                         double maxDistance, int length, int* first, int* second, float* fraction) noexcept
{
    using B = xsimd::batch<double, Arch>;
    const B zero (0.0), maxD (maxDistance), lengthD ((double) length);

    // jlimit (0, maxDistance, d), with NaN reading at 0 as readPoint() reads it. The x86 maximum
    // gives its second operand where either is NaN, and the minimum its second where they are
    // equal; −0 may come out as 0, which the subtraction below cannot tell apart.
#if XSIMD_WITH_AVX512F
    if constexpr (std::is_base_of_v<xsimd::avx512f, Arch>)
        d = _mm512_min_pd (_mm512_max_pd (d, zero), maxD);
    else
#endif
    if constexpr (std::is_base_of_v<xsimd::avx, Arch>)
        d = _mm256_min_pd (_mm256_max_pd (d, zero), maxD);
    else
        d = _mm_min_pd (_mm_max_pd (d, zero), maxD);

    auto r = writeIndices - d;
    r = xsimd::select (r < zero, r + lengthD, r);

    ReadPointIndices<Arch>::store (r, length, first, second, fraction);
}

/** One step of readPoints(): a batch's worth of lanes. */
template <class Arch>
HALCYNE_KERNEL_INLINE void readPointStep (const double* distances, double maxDistance, const int* writeIndices, int length,
                                          int* first, int* second, float* fraction) noexcept
{
    readPointsAt<Arch> (ReadPointIndices<Arch>::widened (writeIndices), xsimd::batch<double, Arch>::load_unaligned (distances),
                        maxDistance, length, first, second, fraction);
}

/** readPointsAt() for the last count (< a batch) lanes of a run: the step runs on a copy padded
    with reads at 0, and only the run's lanes are kept. */
template <class Arch>
HALCYNE_KERNEL_INLINE void readPointsAtPadded (const xsimd::batch<double, Arch>& writeIndices, const double* distances,
                                               int count, double maxDistance, int length, int* first, int* second,
                                               float* fraction) noexcept
{
    constexpr auto width = xsimd::batch<double, Arch>::size;
    alignas (64) double d[width] {};
    int f[width], s[width];
    float x[width];

    for (int k = 0; k < count; ++k)
        d[k] = distances[k];

    readPointsAt<Arch> (writeIndices, xsimd::batch<double, Arch>::load_aligned (d), maxDistance, length, f, s, x);

    for (int k = 0; k < count; ++k)
    {
        first[k] = f[k];
        second[k] = s[k];
        fraction[k] = x[k];
    }
}

/** A batch of floats as its two halves, each widened to a batch of doubles. */
template <class Arch>
HALCYNE_KERNEL_INLINE void widenedHalves (const xsimd::batch<float, Arch>& x, xsimd::batch<double, Arch>& low,
                                          xsimd::batch<double, Arch>& high) noexcept
{
#if XSIMD_WITH_AVX512F
    if constexpr (std::is_base_of_v<xsimd::avx512f, Arch>)
    {
        low = _mm512_cvtps_pd (_mm512_castps512_ps256 (x));
        high = _mm512_cvtps_pd (_mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (x), 1)));
        return;
    }
    else
#endif
    if constexpr (std::is_base_of_v<xsimd::avx, Arch>)
    {
        low = _mm256_cvtps_pd (_mm256_castps256_ps128 (x));
        high = _mm256_cvtps_pd (_mm256_extractf128_ps (x, 1));
    }
    else
    {
        low = _mm_cvtps_pd (x);
        high = _mm_cvtps_pd (_mm_movehl_ps (x, x));
    }
}

/** Lane j of a batch holds (first + j) / lanesPerSample: how many more writes a lane's sample
    follows, for runs of lanes that take lanesPerSample lanes to a sample. */
template <class Arch>
HALCYNE_KERNEL_INLINE xsimd::batch<double, Arch> samplesOfLanes (int first, int lanesPerSample) noexcept
{
    constexpr auto width = xsimd::batch<double, Arch>::size;
    alignas (64) double samples[width];

    for (std::size_t j = 0; j < width; ++j)
        samples[j] = (double) ((first + (int) j) / lanesPerSample);

    return xsimd::batch<double, Arch>::load_aligned (samples);
}

/** One step of allpassReadPoints(): two batches of doubles' worth of samples, from sample t. */
template <class Arch>
HALCYNE_KERNEL_INLINE void allpassReadPointStep (const float* sines, float depth, float delay, float minDistance,
                                                 float maxDistance, int writeIndex, int length, int t, int* first,
                                                 int* second, float* fraction) noexcept
{
    using F = xsimd::batch<float, Arch>;
    using B = xsimd::batch<double, Arch>;
    constexpr auto width = B::size;

    // The distance in float, as ModulatedAllpass::readDistance() takes it: each step rounded.
    auto d = F::load_unaligned (sines) * F (depth) + F (delay);
    d = xsimd::select (d < F (minDistance), F (minDistance), d);
    d = xsimd::select (d < F (0.0f), F (0.0f), xsimd::select (F (maxDistance) < d, F (maxDistance), d));

    // Sample t + i reads after t + i more writes.
    constexpr int oneLanePerSample = 1;
    const B lengthD ((double) length);
    auto writes = [&] (std::size_t from)
    {
        const auto w = B ((double) (writeIndex + t)) + samplesOfLanes<Arch> ((int) from, oneLanePerSample);
        return xsimd::select (w >= lengthD, w - lengthD, w);
    };

    B low, high;
    widenedHalves<Arch> (d, low, high);
    readPointsAt<Arch> (writes (0), low, (double) maxDistance, length, first, second, fraction);
    readPointsAt<Arch> (writes (width), high, (double) maxDistance, length, first + width, second + width, fraction + width);
}

/** The write indices of a batch of heads' lanes, the first of them a head of the given sample,
    sineBatch::headsPerVoice lanes to a sample: the history's write index once it has taken that
    sample's number of writes after writeIndex, as a double. */
template <class Arch>
HALCYNE_KERNEL_INLINE xsimd::batch<double, Arch> headWriteIndices (int writeIndex, int length, int sample) noexcept
{
    using B = xsimd::batch<double, Arch>;
    constexpr int width = (int) B::size;
    constexpr int heads = sineBatch::headsPerVoice;
    static_assert (width % heads == 0 || heads % width == 0, "a batch holds whole samples or part of one");

    const B lengthD ((double) length);
    const auto w = B ((double) (writeIndex + sample)) + samplesOfLanes<Arch> (0, heads);
    return xsimd::select (w >= lengthD, w - lengthD, w);
}

#else
template <class Arch>
constexpr bool batchesReadPoints = false;

/** Elsewhere readPoints() and allpassReadPoints() take their lanes one by one; the batched steps
    are never instantiated. */
template <class Arch>
void readPointStep (const double* distances, double maxDistance, const int* writeIndices, int length, int* first,
                    int* second, float* fraction) noexcept;

template <class Arch>
void allpassReadPointStep (const float* sines, float depth, float delay, float minDistance, float maxDistance,
                           int writeIndex, int length, int t, int* first, int* second, float* fraction) noexcept;

template <class Arch>
xsimd::batch<double, Arch> headWriteIndices (int writeIndex, int length, int sample) noexcept;

template <class Arch>
void readPointsAtPadded (const xsimd::batch<double, Arch>& writeIndices, const double* distances, int count,
                         double maxDistance, int length, int* first, int* second, float* fraction) noexcept;

template <class Arch>
struct ReadPointIndices;

template <class Arch>
xsimd::batch<double, Arch> samplesOfLanes (int first, int lanesPerSample) noexcept;

template <class Arch>
void readPointsAt (const xsimd::batch<double, Arch>& writeIndices, xsimd::batch<double, Arch> d, double maxDistance,
                   int length, int* first, int* second, float* fraction) noexcept;
#endif

/** Where each lane's read falls: readPoint (writeIndices[i], length, jlimit (0, maxDistance,
    distances[i])), for maxDistance in [0, length]. */
template <class Arch>
void readPoints (const double* distances, double maxDistance, const int* writeIndices, int length,
                 int* first, int* second, float* fraction, int n) noexcept
{
    if constexpr (batchesReadPoints<Arch>)
    {
        constexpr auto lanes = xsimd::batch<double, Arch>::size;
        constexpr auto width = (int) lanes;
        int i = 0;

        for (; i + width <= n; i += width)
            readPointStep<Arch> (distances + i, maxDistance, writeIndices + i, length, first + i, second + i, fraction + i);

        if (i < n)
        {
            // The last lanes go through the same step, padded with reads at 0 from 0.
            int w[lanes] {};

            for (int k = 0; k < n - i; ++k)
                w[k] = writeIndices[i + k];

            readPointsAtPadded<Arch> (ReadPointIndices<Arch>::widened (w), distances + i, n - i, maxDistance, length,
                                      first + i, second + i, fraction + i);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const auto point = InterpolatedDelayLine::readPoint (writeIndices[i], length,
                                                                 juce::jlimit (0.0, maxDistance, distances[i]));
            first[i] = point.first;
            second[i] = point.second;
            fraction[i] = point.fraction;
        }
    }
}


/** The read points of a modulated allpass over n samples, from the LFO's sine of each:
    readPoint (writeIndex + t (wrapped once), length, readDistance) for sample t, where
    readDistance is ModulatedAllpass::readDistance() in float,
    jlimit (0, maxDistance, max (sines[t] · depth + delay, minDistance)), widened to double. */
template <class Arch>
void allpassReadPoints (const float* sines, float depth, float delay, float minDistance, float maxDistance, int writeIndex,
                        int length, int n, int* first, int* second, float* fraction) noexcept
{
    if constexpr (batchesReadPoints<Arch>)
    {
        constexpr auto lanes = xsimd::batch<float, Arch>::size;
        constexpr auto width = (int) lanes;
        int t = 0;

        for (; t + width <= n; t += width)
            allpassReadPointStep<Arch> (sines + t, depth, delay, minDistance, maxDistance, writeIndex, length, t, first + t,
                                        second + t, fraction + t);

        if (t < n)
        {
            // The last samples go through the same step, padded with zero sines.
            float s[lanes] {}, x[lanes];
            int f[lanes], w[lanes];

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
    else
    {
        for (int t = 0; t < n; ++t)
        {
            const auto d = juce::jlimit (0.0f, maxDistance, std::max (sines[t] * depth + delay, minDistance));
            const auto point = InterpolatedDelayLine::readPoint (InterpolatedDelayLine::wrapOnce (writeIndex + t, length),
                                                                 length, (double) d);
            first[t] = point.first;
            second[t] = point.second;
            fraction[t] = point.fraction;
        }
    }
}

/** readPoints() for reads placed sample by sample, lanesPerSample lanes to a sample (1, or a
    whole multiple of 8): lane i reads once the line has taken i / lanesPerSample more writes
    after writeIndex, at readPoint (that write index, length, jlimit (0, maxDistance,
    distances[i])). The write indices are made here: an array of them, written lane by lane just
    before, would be read back before its stores could be forwarded. */
template <class Arch>
void readPointsBySample (const double* distances, double maxDistance, int writeIndex, int length, int lanesPerSample,
                         int lanes, int* first, int* second, float* fraction) noexcept
{
    if constexpr (batchesReadPoints<Arch>)
    {
        using B = xsimd::batch<double, Arch>;
        constexpr int width = (int) B::size;
        static_assert (8 % width == 0, "a sample's lanes fill whole batches");
        const B lengthD ((double) length);
        auto wrapped = [&] (const B& w) { return xsimd::select (w >= lengthD, w - lengthD, w); };
        int i = 0;

        if (lanesPerSample == 1)
        {
            // Each lane a sample of its own: the batch's write indices count up from the first.
            const auto ahead = samplesOfLanes<Arch> (0, lanesPerSample);

            for (; i < lanes; i += width)
            {
                const auto w = wrapped (B ((double) (writeIndex + i)) + ahead);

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
    else
    {
        for (int i = 0; i < lanes; ++i)
        {
            const auto writes = InterpolatedDelayLine::wrapOnce (writeIndex + i / lanesPerSample, length);
            const auto point = InterpolatedDelayLine::readPoint (writes, length, juce::jlimit (0.0, maxDistance, distances[i]));
            first[i] = point.first;
            second[i] = point.second;
            fraction[i] = point.fraction;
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
    constexpr int heads = sineBatch::headsPerVoice;
    const auto lanes = n * heads;

    if constexpr (batchesReadPoints<Arch>)
    {
        // A batch holds whole samples' heads or part of one sample's; a last batch that would
        // run past the plan is padded with reads at 0. Each batch makes its write indices from
        // its first sample afresh: stepped on from the batch before, they would chain every
        // batch to the one before it.
        using B = xsimd::batch<double, Arch>;
        constexpr int width = (int) B::size;
        int i = 0;

        for (; i + width <= lanes; i += width)
            readPointsAt<Arch> (headWriteIndices<Arch> (writeIndex, length, i / heads), B::load_unaligned (positions + i),
                                maxDistance, length, first + i, second + i, fraction + i);

        if (i < lanes)
            readPointsAtPadded<Arch> (headWriteIndices<Arch> (writeIndex, length, i / heads), positions + i, lanes - i,
                                      maxDistance, length, first + i, second + i, fraction + i);
    }
    else
    {
        readPointsBySample<Arch> (positions, maxDistance, writeIndex, length, heads, lanes, first, second, fraction);
    }
}

} // namespace halcyne::sineKernelCode
