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
#include "primitives/DelayLine.h"

#include <xsimd/xsimd.hpp>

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

/** One step of readPoints(): a batch's worth of lanes. */
template <class Arch>
HALCYNE_KERNEL_INLINE void readPointStep (const double* distances, double maxDistance, const int* writeIndices, int length,
                                          int* first, int* second, float* fraction) noexcept
{
    using B = xsimd::batch<double, Arch>;
    using Indices = ReadPointIndices<Arch>;

    const B zero (0.0), maxD (maxDistance), lengthD ((double) length);

    auto d = B::load_unaligned (distances);
    d = xsimd::select (d < zero, zero, xsimd::select (maxD < d, maxD, d));
    d = xsimd::select ((d >= zero) & (d <= lengthD), d, zero);   // NaN reads at 0

    auto r = Indices::widened (writeIndices) - d;
    r = xsimd::select (r < zero, r + lengthD, r);

    Indices::store (r, length, first, second, fraction);
}
#else
template <class Arch>
constexpr bool batchesReadPoints = false;

/** Elsewhere readPoints() takes its lanes one by one; the batched step is never instantiated. */
template <class Arch>
void readPointStep (const double* distances, double maxDistance, const int* writeIndices, int length, int* first,
                    int* second, float* fraction) noexcept;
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
