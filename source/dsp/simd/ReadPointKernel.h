#pragma once

// The batched delay-line read points, written once over xsimd's batch types and instantiated
// once per instruction set, with the sine kernels (SineKernels.h). Include it nowhere else.
//
// Each lane does what InterpolatedDelayLine::readPoint() does for a clamped distance: the same
// comparisons as selects, the same subtraction and truncation. Only x86 has a batched form
// here; other instruction sets run the scalar code. As in SineKernels.h, the x86 forms use
// nothing but templates on the instruction set and intrinsics, so the AVX2 file never emits
// an ordinary inline function that a baseline caller could pick up.

#include "KernelInline.h"
#include "primitives/DelayLine.h"

#include <xsimd/xsimd.hpp>

#include <type_traits>

#if XSIMD_WITH_SSE2
 #include <immintrin.h>   // every x86 instruction set's intrinsics; a kernel uses only its own
#endif

namespace halcyne::sineKernelCode
{

#if XSIMD_WITH_SSE2
/** True for the x86 instruction sets that have a batched form here: SSE2 (two lanes a step)
    and AVX (four). */
template <class Arch>
constexpr bool batchesReadPoints = std::is_base_of_v<xsimd::avx, Arch> || std::is_base_of_v<xsimd::sse2, Arch>;

/** One step of readPoints(): a batch's worth of lanes. */
template <class Arch>
HALCYNE_KERNEL_INLINE void readPointStep (const double* distances, double maxDistance, const int* writeIndices, int length,
                                          int* first, int* second, float* fraction) noexcept
{
    using B = xsimd::batch<double, Arch>;
    constexpr bool wide = std::is_base_of_v<xsimd::avx, Arch>;

    const B zero (0.0), maxD (maxDistance), lengthD ((double) length);
    const auto lengthI = _mm_set1_epi32 (length);
    const auto lastI = _mm_set1_epi32 (length - 1);

    auto d = B::load_unaligned (distances);
    d = xsimd::select (d < zero, zero, xsimd::select (maxD < d, maxD, d));
    d = xsimd::select ((d >= zero) & (d <= lengthD), d, zero);   // NaN reads at 0

    __m128i writes;
    B w;

    if constexpr (wide)
    {
        writes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (writeIndices));
        w = _mm256_cvtepi32_pd (writes);
    }
    else
    {
        writes = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (writeIndices));
        w = _mm_cvtepi32_pd (writes);
    }

    auto r = w - d;
    r = xsimd::select (r < zero, r + lengthD, r);

    __m128i whole;
    if constexpr (wide)
        whole = _mm256_cvttpd_epi32 (r);
    else
        whole = _mm_cvttpd_epi32 (r);

    // whole ≥ length wraps to whole − length; the second sample wraps to 0.
    const auto firstI = _mm_sub_epi32 (whole, _mm_and_si128 (_mm_cmpgt_epi32 (whole, lastI), lengthI));
    const auto next = _mm_add_epi32 (firstI, _mm_set1_epi32 (1));
    const auto secondI = _mm_andnot_si128 (_mm_cmpgt_epi32 (next, lastI), next);

    if constexpr (wide)
    {
        const auto f = _mm256_cvtpd_ps (r - B (_mm256_cvtepi32_pd (whole)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (first), firstI);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (second), secondI);
        _mm_storeu_ps (fraction, f);
    }
    else
    {
        const auto f = _mm_cvtpd_ps (r - B (_mm_cvtepi32_pd (whole)));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (first), firstI);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (second), secondI);
        _mm_storel_pi (reinterpret_cast<__m64*> (fraction), f);
    }
}
#else
template <class Arch>
constexpr bool batchesReadPoints = false;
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
            double d[lanes] {};
            int w[lanes] {}, f[lanes], s[lanes];
            float x[lanes];

            for (int k = 0; k < n - i; ++k)
            {
                d[k] = distances[i + k];
                w[k] = writeIndices[i + k];
            }

            readPointStep<Arch> (d, maxDistance, w, length, f, s, x);

            for (int k = 0; k < n - i; ++k)
            {
                first[i + k] = f[k];
                second[i + k] = s[k];
                fraction[i + k] = x[k];
            }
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

} // namespace halcyne::sineKernelCode
