#pragma once

// The batched grain-head step, written once over xsimd's batch types and instantiated once per
// instruction set, with the sine kernels (SineKernels.h). Include it nowhere else.
//
// Each lane does what a grain voice does to one head while no head reaches the end of its
// grain: the same subtraction and the same clamp, as selects. Like the other kernels it uses
// nothing but templates on the instruction set, so a file compiled for a wider set never
// leaves behind code that a baseline caller could pick up.

#include "KernelInline.h"
#include "SineBatch.h"

#include <xsimd/xsimd.hpp>

#include <cstddef>
#include <cstring>
#include <type_traits>

#if XSIMD_WITH_AVX512F
 #include <immintrin.h>
#endif

namespace halcyne::sineKernelCode
{

/** The steps of batch b's heads, from the steps of a sample's voices: a voice's heads share
    its step. */
template <class Arch>
HALCYNE_KERNEL_INLINE xsimd::batch<double, Arch> headSteps (const double* voiceSteps, int b) noexcept
{
    using B = xsimd::batch<double, Arch>;
    constexpr int width = (int) B::size;
    constexpr int headsPerVoice = sineBatch::headsPerVoice;

    if constexpr (width <= headsPerVoice)
    {
        return B (voiceSteps[b * width / headsPerVoice]);
    }
#if XSIMD_WITH_AVX512F
    else if constexpr (std::is_base_of_v<xsimd::avx512f, Arch> && width == 2 * headsPerVoice)
    {
        const auto twoVoices = _mm512_castpd128_pd512 (_mm_loadu_pd (voiceSteps + 2 * b));
        return _mm512_permutexvar_pd (_mm512_setr_epi64 (0, 0, 0, 0, 1, 1, 1, 1), twoVoices);
    }
#endif
    else
    {
        alignas (64) double lanes[(std::size_t) width];

        for (int j = 0; j < width; ++j)
            lanes[j] = voiceSteps[(b * width + j) / headsPerVoice];

        return B::load_aligned (lanes);
    }
}

/** advanceHeads() for a whole number of batches known when compiled, so that the heads stay in
    registers. */
template <class Arch, int batches>
HALCYNE_KERNEL_INLINE int advanceHeadBatches (double* heads, const double* steps, const double* sizes, const double* lasts,
                                              int n, double* positions, int voiceStride) noexcept
{
    using B = xsimd::batch<double, Arch>;
    constexpr int width = (int) B::size;
    constexpr int lanes = batches * width;
    constexpr int headsPerVoice = sineBatch::headsPerVoice;
    constexpr int lanesPerStore = width < headsPerVoice ? width : headsPerVoice;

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
            moved[b] = head[b] - headSteps<Arch> (step, b);
            inside = inside & (moved[b] >= zero) & (moved[b] < size[b]);   // NaN is outside too
        }

        // A head at the end of its grain takes the voice's own step, jitter and all.
        if (! xsimd::all (inside))
            break;

        for (int b = 0; b < batches; ++b)
        {
            // As jlimit (0, last, moved) for a moved that is known not to be below 0.
            head[b] = xsimd::select (last[b] < moved[b], last[b], moved[b]);

            const auto placed = [&] (int lane)
            { return positions + (lane / headsPerVoice) * voiceStride + t * headsPerVoice + lane % headsPerVoice; };

            if constexpr (width <= headsPerVoice)
            {
                head[b].store_unaligned (placed (b * width));   // a batch's lanes are one voice's heads
            }
#if XSIMD_WITH_AVX512F
            else if constexpr (std::is_base_of_v<xsimd::avx512f, Arch> && width == 2 * headsPerVoice)
            {
                _mm256_storeu_pd (placed (b * width), _mm512_castpd512_pd256 (head[b]));
                _mm256_storeu_pd (placed (b * width + headsPerVoice), _mm512_extractf64x4_pd (head[b], 1));
            }
#endif
            else
            {
                alignas (64) double lanesNow[(std::size_t) width];
                head[b].store_aligned (lanesNow);

                for (int q = 0; q < width; q += lanesPerStore)
                    std::memcpy (placed (b * width + q), lanesNow + q, sizeof (double) * (size_t) lanesPerStore);
            }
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
    constexpr int maxBatches = sineBatch::maxHeadLanes / (int) xsimd::batch<double, Arch>::size;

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
    static_assert (sineBatch::headLaneMultiple % width == 0);

    return advanceHeadsIn<Arch> (lanes / width, heads, steps, sizes, lasts, n, positions, voiceStride);
}

} // namespace halcyne::sineKernelCode
