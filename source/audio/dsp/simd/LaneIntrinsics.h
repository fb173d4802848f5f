#pragma once

// The few lane moves the kernels need that xsimd (Debian's 8.1) cannot express, or expresses
// only lane by lane through memory: conversions between batches of different widths, a read's
// two neighbouring samples, and moves within a sample's group of four heads. This is the only
// file that names an instruction. Each helper has an x86 form per instruction set the kernels
// are built for and a portable form (through memory) that every other set, ARM64's NEON
// included, takes; every form gives the same values, so the choice never changes the sound.
//
// Like the kernels, the helpers are templates on the instruction set, forced inline: a file
// compiled for AVX2 or AVX-512 never leaves behind a copy that a baseline caller could pick up.

#include "dsp/simd/KernelInline.h"

#include <xsimd/xsimd.hpp>

#include <cstddef>
#include <type_traits>

#if XSIMD_WITH_SSE2
 #include <immintrin.h>   // every x86 instruction set's intrinsics; a helper uses only its own
#endif

namespace halcyne::kernelCode
{

template <class Arch>
using Doubles = xsimd::batch<double, Arch>;

template <class Arch>
using Floats = xsimd::batch<float, Arch>;

/** The instruction set families the helpers have an x86 form for. */
#if XSIMD_WITH_AVX512F
template <class Arch>
constexpr bool isAvx512 = std::is_base_of_v<xsimd::avx512f, Arch>;
#else
template <class Arch>
constexpr bool isAvx512 = false;
#endif

#if XSIMD_WITH_AVX
template <class Arch>
constexpr bool isAvx = std::is_base_of_v<xsimd::avx, Arch>;
#else
template <class Arch>
constexpr bool isAvx = false;
#endif

#if XSIMD_WITH_AVX2
template <class Arch>
constexpr bool isAvx2 = std::is_base_of_v<xsimd::avx2, Arch>;
#else
template <class Arch>
constexpr bool isAvx2 = false;
#endif

#if XSIMD_WITH_SSE2
template <class Arch>
constexpr bool isSse2 = std::is_base_of_v<xsimd::sse2, Arch>;
#else
template <class Arch>
constexpr bool isSse2 = false;
#endif

//==============================================================================
// Between doubles and floats or ints. A batch of floats holds twice the lanes of a batch of
// doubles; xsimd converts only between batches of the same number of lanes.

/** Two batches of doubles rounded to floats, side by side in one batch of floats. */
template <class Arch>
HALCYNE_KERNEL_INLINE Floats<Arch> narrowed (const Doubles<Arch>& low, const Doubles<Arch>& high) noexcept
{
#if XSIMD_WITH_AVX512F
    if constexpr (isAvx512<Arch>)
    {
        const auto lowHalf = _mm512_castps_pd (_mm512_castps256_ps512 (_mm512_cvtpd_ps (low)));
        return _mm512_castpd_ps (_mm512_insertf64x4 (lowHalf, _mm256_castps_pd (_mm512_cvtpd_ps (high)), 1));
    }
    else
#endif
#if XSIMD_WITH_SSE2
    if constexpr (isAvx<Arch>)
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (low)), _mm256_cvtpd_ps (high), 1);
    else if constexpr (isSse2<Arch>)
        return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
    else
#endif
    {
        constexpr auto width = Doubles<Arch>::size;
        alignas (64) double lanes[2 * width];
        alignas (64) float floats[2 * width];
        low.store_aligned (lanes);
        high.store_aligned (lanes + width);

        for (std::size_t i = 0; i < 2 * width; ++i)
            floats[i] = (float) lanes[i];

        return Floats<Arch>::load_aligned (floats);
    }
}

/** A batch of floats as its two halves, each widened to a batch of doubles. */
template <class Arch>
HALCYNE_KERNEL_INLINE void widenedHalves (const Floats<Arch>& x, Doubles<Arch>& low, Doubles<Arch>& high) noexcept
{
#if XSIMD_WITH_AVX512F
    if constexpr (isAvx512<Arch>)
    {
        low = _mm512_cvtps_pd (_mm512_castps512_ps256 (x));
        high = _mm512_cvtps_pd (_mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (x), 1)));
    }
    else
#endif
#if XSIMD_WITH_SSE2
    if constexpr (isAvx<Arch>)
    {
        low = _mm256_cvtps_pd (_mm256_castps256_ps128 (x));
        high = _mm256_cvtps_pd (_mm256_extractf128_ps (x, 1));
    }
    else if constexpr (isSse2<Arch>)
    {
        low = _mm_cvtps_pd (x);
        high = _mm_cvtps_pd (_mm_movehl_ps (x, x));
    }
    else
#endif
    {
        constexpr auto width = Doubles<Arch>::size;
        alignas (64) float floats[2 * width];
        alignas (64) double lanes[2 * width];
        x.store_aligned (floats);

        for (std::size_t i = 0; i < 2 * width; ++i)
            lanes[i] = (double) floats[i];

        low = Doubles<Arch>::load_aligned (lanes);
        high = Doubles<Arch>::load_aligned (lanes + width);
    }
}

/** x truncated to a whole number, for |x| < 2³¹ (through ints, which SSE2 has no rounding
    instruction for). */
template <class Arch>
HALCYNE_KERNEL_INLINE Doubles<Arch> truncated (const Doubles<Arch>& x) noexcept
{
#if XSIMD_WITH_AVX512F
    if constexpr (isAvx512<Arch>)
        return _mm512_cvtepi32_pd (_mm512_cvttpd_epi32 (x));
    else
#endif
#if XSIMD_WITH_SSE2
    if constexpr (isAvx<Arch>)
        return _mm256_cvtepi32_pd (_mm256_cvttpd_epi32 (x));
    else if constexpr (isSse2<Arch>)
        return _mm_cvtepi32_pd (_mm_cvttpd_epi32 (x));
    else
#endif
        return xsimd::trunc (x);
}

/** Stores a batch of whole numbers (each of |x| < 2³¹) as ints. */
template <class Arch>
HALCYNE_KERNEL_INLINE void storeAsInts (int* ints, const Doubles<Arch>& x) noexcept
{
#if XSIMD_WITH_AVX512F
    if constexpr (isAvx512<Arch>)
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (ints), _mm512_cvttpd_epi32 (x));
    else
#endif
#if XSIMD_WITH_SSE2
    if constexpr (isAvx<Arch>)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (ints), _mm256_cvttpd_epi32 (x));
    else if constexpr (isSse2<Arch>)
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (ints), _mm_cvttpd_epi32 (x));
    else
#endif
    {
        alignas (64) double lanes[Doubles<Arch>::size];
        x.store_aligned (lanes);

        for (std::size_t i = 0; i < Doubles<Arch>::size; ++i)
            ints[i] = (int) lanes[i];
    }
}

/** Stores a batch of doubles rounded to floats. */
template <class Arch>
HALCYNE_KERNEL_INLINE void storeAsFloats (float* floats, const Doubles<Arch>& x) noexcept
{
#if XSIMD_WITH_AVX512F
    if constexpr (isAvx512<Arch>)
        _mm256_storeu_ps (floats, _mm512_cvtpd_ps (x));
    else
#endif
#if XSIMD_WITH_SSE2
    if constexpr (isAvx<Arch>)
        _mm_storeu_ps (floats, _mm256_cvtpd_ps (x));
    else if constexpr (isSse2<Arch>)
        _mm_storel_pi (reinterpret_cast<__m64*> (floats), _mm_cvtpd_ps (x));
    else
#endif
    {
        alignas (64) double lanes[Doubles<Arch>::size];
        x.store_aligned (lanes);

        for (std::size_t i = 0; i < Doubles<Arch>::size; ++i)
            floats[i] = (float) lanes[i];
    }
}

//==============================================================================
// Grain heads: a voice's four heads sit in neighbouring lanes.

/** Each voice's step, from voiceSteps, spread over its four heads' lanes: a batch of doubles
    holds part of one voice (then every lane takes the same step) or two voices. */
template <class Arch>
HALCYNE_KERNEL_INLINE Doubles<Arch> stepsOfHeads (const double* voiceSteps) noexcept
{
    constexpr int width = (int) Doubles<Arch>::size;
    static_assert (width <= 4 || width == 8, "a batch holds part of a voice's heads or two voices'");

    if constexpr (width <= 4)
    {
        return Doubles<Arch> (voiceSteps[0]);
    }
#if XSIMD_WITH_AVX512F
    else if constexpr (isAvx512<Arch>)
    {
        const auto twoVoices = _mm512_castpd128_pd512 (_mm_loadu_pd (voiceSteps));
        return _mm512_permutexvar_pd (_mm512_setr_epi64 (0, 0, 0, 0, 1, 1, 1, 1), twoVoices);
    }
#endif
    else
    {
        alignas (64) double lanes[(std::size_t) width];

        for (int j = 0; j < width; ++j)
            lanes[j] = voiceSteps[j / 4];

        return Doubles<Arch>::load_aligned (lanes);
    }
}

/** Stores a batch's heads: up to four lanes (one voice's) at low, and lanes 4 … 7 (a second
    voice's) at high. */
template <class Arch>
HALCYNE_KERNEL_INLINE void storeHeads (double* low, double* high, const Doubles<Arch>& x) noexcept
{
    constexpr int width = (int) Doubles<Arch>::size;

    if constexpr (width <= 4)
    {
        x.store_unaligned (low);
    }
#if XSIMD_WITH_AVX512F
    else if constexpr (isAvx512<Arch>)
    {
        _mm256_storeu_pd (low, _mm512_castpd512_pd256 (x));
        _mm256_storeu_pd (high, _mm512_extractf64x4_pd (x, 1));
    }
#endif
    else
    {
        alignas (64) double lanes[(std::size_t) width];
        x.store_aligned (lanes);

        for (int j = 0; j < 4; ++j)
        {
            low[j] = lanes[j];
            high[j] = lanes[4 + j];
        }
    }
}

/** The reads of a batch of lanes from first: in firstValues each lane's first sample, in
    secondValues the sample after it. The history repeats its first sample past its end, so the
    two are neighbours in memory: on x86 two lanes' pairs load as two 64-bit halves, and two
    shuffles sort them into lane order. (On the CPUs measured a gather was slower than these
    plain loads.) */
template <class Arch>
HALCYNE_KERNEL_INLINE void neighbourReads (const float* history, const int* first, Floats<Arch>& firstValues,
                                           Floats<Arch>& secondValues) noexcept
{
#if XSIMD_WITH_SSE2
    // Lanes a and b: [a, a + 1, b, b + 1].
    auto pairs = [history] (int a, int b)
    {
        const auto low = _mm_load_sd (reinterpret_cast<const double*> (history + a));
        return _mm_castpd_ps (_mm_loadh_pd (low, reinterpret_cast<const double*> (history + b)));
    };

    // Eight lanes: 0, 1 and 4, 5 in one register, 2, 3 and 6, 7 in the other.
    auto eightLanes = [&] (const int* f, __m256& x0, __m256& x1)
    {
        const auto lanes0145 = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairs (f[0], f[1])), pairs (f[4], f[5]), 1);
        const auto lanes2367 = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairs (f[2], f[3])), pairs (f[6], f[7]), 1);
        x0 = _mm256_shuffle_ps (lanes0145, lanes2367, 0x88);
        x1 = _mm256_shuffle_ps (lanes0145, lanes2367, 0xdd);
    };
#endif

#if XSIMD_WITH_AVX512F
    if constexpr (isAvx512<Arch>)
    {
        __m256 firstLow, secondLow, firstHigh, secondHigh;
        eightLanes (first, firstLow, secondLow);
        eightLanes (first + 8, firstHigh, secondHigh);
        auto joined = [] (__m256 low, __m256 high)
        {
            return _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castpd256_pd512 (_mm256_castps_pd (low)),
                                                         _mm256_castps_pd (high), 1));
        };
        firstValues = joined (firstLow, firstHigh);
        secondValues = joined (secondLow, secondHigh);
    }
    else
#endif
#if XSIMD_WITH_SSE2
    if constexpr (isAvx<Arch>)
    {
        __m256 x0, x1;
        eightLanes (first, x0, x1);
        firstValues = x0;
        secondValues = x1;
    }
    else if constexpr (isSse2<Arch>)
    {
        const auto lanes01 = pairs (first[0], first[1]), lanes23 = pairs (first[2], first[3]);
        firstValues = _mm_shuffle_ps (lanes01, lanes23, 0x88);
        secondValues = _mm_shuffle_ps (lanes01, lanes23, 0xdd);
    }
    else
#endif
    {
        constexpr auto width = Floats<Arch>::size;
        alignas (64) float x0[width], x1[width];

        for (std::size_t i = 0; i < width; ++i)
        {
            x0[i] = history[first[i]];
            x1[i] = history[first[i] + 1];
        }

        firstValues = Floats<Arch>::load_aligned (x0);
        secondValues = Floats<Arch>::load_aligned (x1);
    }
}

/** Lane head of each group of four lanes, in all four of them. Within a group of four (one
    128-bit lane on x86) this is a single in-lane shuffle; xsimd's swizzle crosses the whole
    register, which costs more, and SSE2 has none for floats in this xsimd. */
template <int head, class Arch>
HALCYNE_KERNEL_INLINE Floats<Arch> broadcastInFours (const Floats<Arch>& x) noexcept
{
    static_assert (head >= 0 && head < 4);
    [[maybe_unused]] constexpr int control = head * 0x55;   // head in each of the four two-bit fields

#if XSIMD_WITH_AVX512F
    if constexpr (isAvx512<Arch>)
        return _mm512_permute_ps (x, control);
    else
#endif
#if XSIMD_WITH_SSE2
    if constexpr (isAvx<Arch>)
        return _mm256_permute_ps (x, control);
    else if constexpr (isSse2<Arch>)
        return _mm_shuffle_ps (x, x, control);
    else
#endif
    {
        constexpr auto width = Floats<Arch>::size;
        alignas (64) float lanes[width], spread[width];
        x.store_aligned (lanes);

        for (std::size_t i = 0; i < width; ++i)
            spread[i] = lanes[i - i % 4 + (std::size_t) head];

        return Floats<Arch>::load_aligned (spread);
    }
}

/** Stores the first lane of each group of four, one after the other. */
template <class Arch>
HALCYNE_KERNEL_INLINE void storeFirstOfFours (float* out, const Floats<Arch>& x) noexcept
{
#if XSIMD_WITH_AVX512F
    if constexpr (isAvx512<Arch>)
    {
        const auto firstOfEach = _mm512_setr_epi32 (0, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        _mm_storeu_ps (out, _mm512_castps512_ps128 (_mm512_permutexvar_ps (firstOfEach, x)));
    }
    else
#endif
#if XSIMD_WITH_AVX2
    if constexpr (isAvx2<Arch>)
    {
        const auto firstOfEach = _mm256_setr_epi32 (0, 4, 0, 0, 0, 0, 0, 0);
        _mm_storel_pi (reinterpret_cast<__m64*> (out), _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (x, firstOfEach)));
    }
    else
#endif
    {
        constexpr auto width = Floats<Arch>::size;
        alignas (64) float lanes[width];
        x.store_aligned (lanes);

        for (std::size_t i = 0; i < width; i += 4)
            out[i / 4] = lanes[i];
    }
}

/** Bit g set where some lane of group g of four is true: which of a step's samples are late.
    (This xsimd gives no bit mask of a batch_bool.) */
template <class Arch>
HALCYNE_KERNEL_INLINE unsigned groupsOfFourWithAny (const xsimd::batch_bool<float, Arch>& lanes) noexcept
{
    constexpr int width = (int) Floats<Arch>::size;
    unsigned bits = 0;

#if XSIMD_WITH_AVX512F
    if constexpr (isAvx512<Arch>)
        bits = (unsigned) (__mmask16) lanes;
    else
#endif
#if XSIMD_WITH_SSE2
    if constexpr (isAvx<Arch>)
        bits = (unsigned) _mm256_movemask_ps (lanes);
    else if constexpr (isSse2<Arch>)
        bits = (unsigned) _mm_movemask_ps (lanes);
    else
#endif
    {
        alignas (64) bool flags[(std::size_t) width];
        lanes.store_aligned (flags);

        for (int i = 0; i < width; ++i)
            bits |= flags[i] ? 1u << i : 0u;
    }

    unsigned groups = 0;

    for (int g = 0; g < width / 4; ++g)
        groups |= ((bits >> (4 * g)) & 0xfu) != 0 ? 1u << g : 0u;

    return groups;
}

} // namespace halcyne::kernelCode
