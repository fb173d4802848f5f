#pragma once

// The batched grain mixes, written once over the instruction set and instantiated once per set,
// with the sine kernels (SineKernels.h). Include it nowhere else.
//
// Each sample's mix is what a grain voice's mix gives: every head's interpolated read (the
// first sample plus the fraction of the difference to the next), times its window, added in
// head order to 0, times the gain. The history repeats its first sample past its end, so a
// read's two samples are always neighbours in memory and load as one pair. AVX2 and AVX-512
// find several samples at once, a head in each lane; the four heads of a sample sit in one
// 128-bit lane, so the in-order sum is three in-lane broadcasts. Other instruction sets run
// the scalar code. As in the other kernels, the x86 forms use nothing but templates and
// intrinsics.

#include "KernelInline.h"
#include "SineBatch.h"
#include "primitives/DelayLine.h"

#include <xsimd/xsimd.hpp>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#if XSIMD_WITH_AVX2
 #include <immintrin.h>
#endif

namespace halcyne::sineKernelCode
{

#if XSIMD_WITH_AVX2
/** The x86 instruction sets with a batched form here: AVX2 (two samples a step) and AVX-512
    (four). */
template <class Arch>
constexpr bool batchesGrainMixes = std::is_base_of_v<xsimd::avx2, Arch>
#if XSIMD_WITH_AVX512F
                                   || std::is_base_of_v<xsimd::avx512f, Arch>
#endif
    ;

/** Two heads' pairs of neighbouring samples, [a, a + 1, b, b + 1], loaded as two 64-bit
    halves. On the CPUs measured (AMD), a gather instruction was slower than plain loads. */
template <class Arch>
HALCYNE_KERNEL_INLINE __m128 loadPairs (const float* history, int a, int b) noexcept
{
    const auto low = _mm_load_sd (reinterpret_cast<const double*> (history + a));
    return _mm_castpd_ps (_mm_loadh_pd (low, reinterpret_cast<const double*> (history + b)));
}

/** The reads of eight consecutive lanes from first: their first samples and their neighbours,
    each ordered by lane. */
template <class Arch>
HALCYNE_KERNEL_INLINE void loadReads (const float* history, const int* first, __m256& firstValues, __m256& secondValues) noexcept
{
    // Lanes 0, 1 and 4, 5 in one register, 2, 3 and 6, 7 in the other; a shuffle of the two
    // takes every first sample, and another every neighbour, back into lane order.
    const auto lanes0145 = _mm256_insertf128_ps (_mm256_castps128_ps256 (loadPairs<Arch> (history, first[0], first[1])),
                                                 loadPairs<Arch> (history, first[4], first[5]), 1);
    const auto lanes2367 = _mm256_insertf128_ps (_mm256_castps128_ps256 (loadPairs<Arch> (history, first[2], first[3])),
                                                 loadPairs<Arch> (history, first[6], first[7]), 1);
    firstValues = _mm256_shuffle_ps (lanes0145, lanes2367, 0x88);
    secondValues = _mm256_shuffle_ps (lanes0145, lanes2367, 0xdd);
}

/** One step of grainMixes(): samplesPerStep samples from sample, their heads in consecutive
    lanes. Returns the step's late samples as bits from bit 0. */
template <class Arch>
HALCYNE_KERNEL_INLINE std::uint32_t grainMixStep (const float* history, int length, int firstNewIndex, const int* first,
                                                  const float* fraction, const float* window, float gain, int sample,
                                                  float* mixes) noexcept
{
    static_assert (sineBatch::headsPerVoice == 4, "a sample's heads fill one 128-bit lane");

    // A lane is late where its first sample lies at most its sample's number of writes after the
    // first new index, or just before that index: then its neighbour is the first new sample.

#if XSIMD_WITH_AVX512F
    if constexpr (std::is_base_of_v<xsimd::avx512f, Arch>)
    {
        const auto firstI = _mm512_loadu_si512 (first);

        const auto lengthI = _mm512_set1_epi32 (length), newI = _mm512_set1_epi32 (firstNewIndex);
        const auto lanesSample = _mm512_add_epi32 (_mm512_set1_epi32 (sample),
                                                   _mm512_setr_epi32 (0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3));
        auto fromNew = _mm512_sub_epi32 (firstI, newI);
        fromNew = _mm512_mask_add_epi32 (fromNew, _mm512_cmplt_epi32_mask (fromNew, _mm512_setzero_si512()), fromNew, lengthI);
        const auto lateLanes = (unsigned) (_mm512_cmple_epi32_mask (fromNew, lanesSample)
                                           | _mm512_cmpeq_epi32_mask (fromNew, _mm512_set1_epi32 (length - 1)));

        __m256 firstLow, secondLow, firstHigh, secondHigh;
        loadReads<Arch> (history, first, firstLow, secondLow);
        loadReads<Arch> (history, first + 8, firstHigh, secondHigh);
        auto joined = [] (__m256 low, __m256 high)
        {
            return _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castpd256_pd512 (_mm256_castps_pd (low)),
                                                         _mm256_castps_pd (high), 1));
        };
        const auto x0 = joined (firstLow, firstHigh);
        const auto x1 = joined (secondLow, secondHigh);
        const auto value = _mm512_add_ps (x0, _mm512_mul_ps (_mm512_loadu_ps (fraction), _mm512_sub_ps (x1, x0)));
        const auto weighed = _mm512_mul_ps (value, _mm512_loadu_ps (window));

        auto sum = _mm512_add_ps (_mm512_setzero_ps(), weighed);
        sum = _mm512_add_ps (sum, _mm512_permute_ps (weighed, 0x55));
        sum = _mm512_add_ps (sum, _mm512_permute_ps (weighed, 0xaa));
        sum = _mm512_add_ps (sum, _mm512_permute_ps (weighed, 0xff));
        const auto mix = _mm512_mul_ps (_mm512_set1_ps (gain), sum);

        const auto firstOfEach = _mm512_setr_epi32 (0, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        _mm_storeu_ps (mixes, _mm512_castps512_ps128 (_mm512_permutexvar_ps (firstOfEach, mix)));

        std::uint32_t late = 0;

        for (unsigned s = 0; s < 4; ++s)
            late |= ((lateLanes >> (4 * s)) & 0xfu) != 0 ? 1u << s : 0u;

        return late;
    }
    else
#endif
    {
        const auto firstI = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (first));

        const auto lengthI = _mm256_set1_epi32 (length), newI = _mm256_set1_epi32 (firstNewIndex);
        const auto lanesSampleAfter = _mm256_add_epi32 (_mm256_set1_epi32 (sample + 1),
                                                        _mm256_setr_epi32 (0, 0, 0, 0, 1, 1, 1, 1));
        auto fromNew = _mm256_sub_epi32 (firstI, newI);
        fromNew = _mm256_add_epi32 (fromNew, _mm256_and_si256 (_mm256_cmpgt_epi32 (_mm256_setzero_si256(), fromNew), lengthI));
        const auto late8 = _mm256_or_si256 (_mm256_cmpgt_epi32 (lanesSampleAfter, fromNew),
                                            _mm256_cmpeq_epi32 (fromNew, _mm256_set1_epi32 (length - 1)));
        const auto lateLanes = (unsigned) _mm256_movemask_ps (_mm256_castsi256_ps (late8));

        __m256 x0, x1;
        loadReads<Arch> (history, first, x0, x1);
        const auto value = _mm256_add_ps (x0, _mm256_mul_ps (_mm256_loadu_ps (fraction), _mm256_sub_ps (x1, x0)));
        const auto weighed = _mm256_mul_ps (value, _mm256_loadu_ps (window));

        auto sum = _mm256_add_ps (_mm256_setzero_ps(), weighed);
        sum = _mm256_add_ps (sum, _mm256_permute_ps (weighed, 0x55));
        sum = _mm256_add_ps (sum, _mm256_permute_ps (weighed, 0xaa));
        sum = _mm256_add_ps (sum, _mm256_permute_ps (weighed, 0xff));
        const auto mix = _mm256_mul_ps (_mm256_set1_ps (gain), sum);

        const auto firstOfEach = _mm256_setr_epi32 (0, 4, 0, 0, 0, 0, 0, 0);
        _mm_storel_pi (reinterpret_cast<__m64*> (mixes), _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (mix, firstOfEach)));

        return ((lateLanes & 0xfu) != 0 ? 1u : 0u) | ((lateLanes & 0xf0u) != 0 ? 2u : 0u);
    }
}
#else
template <class Arch>
constexpr bool batchesGrainMixes = false;

template <class Arch>
std::uint32_t grainMixStep (const float*, int, int, const int*, const float*, const float*, float, int, float*) noexcept;
#endif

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
    constexpr int heads = sineBatch::headsPerVoice;

    if constexpr (batchesGrainMixes<Arch>)
    {
#if XSIMD_WITH_AVX512F
        constexpr int samplesPerStep = std::is_base_of_v<xsimd::avx512f, Arch> ? 4 : 2;
#else
        constexpr int samplesPerStep = 2;
#endif
        constexpr int lanes = samplesPerStep * heads;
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
    else
    {
        // Whether sample t reads an index at most t writes after the first new one.
        auto readsNewIndex = [=] (int index, int t)
        {
            auto fromFirstNew = index - firstNewIndex;
            fromFirstNew = fromFirstNew < 0 ? fromFirstNew + length : fromFirstNew;
            return fromFirstNew <= t;
        };

        std::uint32_t late = 0;

        for (int t = 0; t < n; ++t)
        {
            float sum = 0.0f;

            for (int k = t * heads; k < (t + 1) * heads; ++k)
            {
                const auto second = InterpolatedDelayLine::wrapOnce (first[k] + 1, length);
                const InterpolatedDelayLine::ReadPoint point { first[k], second, fraction[k] };
                sum += point.valueIn (history) * window[k];

                if (readsNewIndex (first[k], t) || readsNewIndex (second, t))
                    late |= 1u << t;
            }

            mixes[t] = gain * sum;
        }

        return late;
    }
}

} // namespace halcyne::sineKernelCode
