#pragma once

// The batched soft-clip tanh, written once over the instruction set and instantiated once per
// set, with the sine kernels (SineKernels.h). Include it nowhere else.
//
// Each lane is correctlyRoundedTanh (primitives/FastTanh.h): the same rational function in
// double with the same pairing, the same cubic for small arguments (whose float products are
// exact in double and rounded once, as the float multiplications round them), the same constant
// past saturation; the lane's range picks among them. Arguments below 2⁻²⁵ are their own tanh,
// and infinities and NaN ask the library, as in the scalar one. AVX2 and AVX-512 run four or eight
// lanes a step; other instruction sets run the scalar function. Like the other kernels the x86
// forms use nothing but templates and intrinsics.

#include "KernelInline.h"
#include "primitives/FastTanh.h"

#include <xsimd/xsimd.hpp>

#include <cstddef>
#include <limits>
#include <type_traits>

#if XSIMD_WITH_AVX2
 #include <immintrin.h>
#endif

namespace halcyne::sineKernelCode
{

#if XSIMD_WITH_AVX2
/** The x86 instruction sets with a batched form here: AVX2 (four lanes a step) and AVX-512
    (eight). */
template <class Arch>
constexpr bool batchesTanh = std::is_base_of_v<xsimd::avx2, Arch>
#if XSIMD_WITH_AVX512F
                             || std::is_base_of_v<xsimd::avx512f, Arch>
#endif
    ;

/** Float ↔ double for a batch of doubles and as many floats. */
template <class Arch>
struct TanhLanes
{
    using B = xsimd::batch<double, Arch>;
#if XSIMD_WITH_AVX512F
    static constexpr bool avx512 = std::is_base_of_v<xsimd::avx512f, Arch>;
#else
    static constexpr bool avx512 = false;
#endif

    HALCYNE_KERNEL_INLINE static B load (const float* x) noexcept
    {
#if XSIMD_WITH_AVX512F
        if constexpr (avx512)
            return _mm512_cvtps_pd (_mm256_loadu_ps (x));
        else
#endif
            return _mm256_cvtps_pd (_mm_loadu_ps (x));
    }

    HALCYNE_KERNEL_INLINE static void store (const B& v, float* out) noexcept
    {
#if XSIMD_WITH_AVX512F
        if constexpr (avx512)
            _mm256_storeu_ps (out, _mm512_cvtpd_ps (v));
        else
#endif
            _mm_storeu_ps (out, _mm256_cvtpd_ps (v));
    }

    /** Each lane rounded to float and widened back. */
    HALCYNE_KERNEL_INLINE static B roundedToFloat (const B& v) noexcept
    {
#if XSIMD_WITH_AVX512F
        if constexpr (avx512)
            return _mm512_cvtps_pd (_mm512_cvtpd_ps (v));
        else
#endif
            return _mm256_cvtps_pd (_mm256_cvtpd_ps (v));
    }
};

/** c[0] + c[1]·z² + … + c[7]·z¹⁴, paired as correctlyRoundedTanhMethod::inSquares pairs it. */
template <class Arch>
HALCYNE_KERNEL_INLINE xsimd::batch<double, Arch> tanhInSquares (const double (&c)[8], const xsimd::batch<double, Arch>& z2,
                                                               const xsimd::batch<double, Arch>& z4,
                                                               const xsimd::batch<double, Arch>& z8) noexcept
{
    using B = xsimd::batch<double, Arch>;
    auto p0 = B (c[0]) + z2 * B (c[1]);
    const auto p2 = B (c[2]) + z2 * B (c[3]);
    auto p4 = B (c[4]) + z2 * B (c[5]);
    const auto p6 = B (c[6]) + z2 * B (c[7]);
    p0 += z4 * p2;
    p4 += z4 * p6;
    return p0 + z8 * p4;
}

/** One step of tanhs(): a batch of lanes. Returns whether some lane is below 2⁻²⁵, infinite or
    NaN: those lanes are left to the scalar code. */
template <class Arch>
HALCYNE_KERNEL_INLINE bool tanhStep (const float* x, float* out) noexcept
{
    using namespace correctlyRoundedTanhMethod;
    using B = xsimd::batch<double, Arch>;
    using Lanes = TanhLanes<Arch>;

    const auto z = Lanes::load (x);
    const auto magnitude = xsimd::abs (z);

    const auto z2 = z * z;
    const auto z4 = z2 * z2;
    const auto z8 = z4 * z4;
    auto y = z * tanhInSquares<Arch> (n, z2, z4, z8) / tanhInSquares<Arch> (d, z2, z4, z8);

    // Past saturation: ±(1 − 2⁻²⁵) as the float subtraction gives it.
    constexpr float saturated = 1.0f - belowOne;
    y = xsimd::select (magnitude > B ((double) saturatingMagnitude),
                       xsimd::select (z < B (0.0), B (-(double) saturated), B ((double) saturated)), y);

    // Below 2⁻¹²: x + x · (−x²/3), the float products exact in double and rounded to float.
    const auto square = Lanes::roundedToFloat (z * z);
    const auto cubicTerm = Lanes::roundedToFloat (B ((double) minusOneThird) * square);
    y = xsimd::select (magnitude < B ((double) smallMagnitude), z * cubicTerm + z, y);

    Lanes::store (y, out);
    return ! xsimd::all ((magnitude >= B ((double) tinyMagnitude)) & (magnitude <= B ((double) std::numeric_limits<float>::max())));
}
#else
template <class Arch>
constexpr bool batchesTanh = false;

template <class Arch>
bool tanhStep (const float*, float*) noexcept;
#endif

/** out[i] = correctlyRoundedTanh (x[i]) for i < n. */
template <class Arch>
void tanhs (const float* x, float* out, int n) noexcept
{
    if constexpr (batchesTanh<Arch>)
    {
        using correctlyRoundedTanhMethod::tinyMagnitude;
        constexpr int width = (int) xsimd::batch<double, Arch>::size;
        bool someLeft = false;
        int i = 0;

        for (; i + width <= n; i += width)
            someLeft = tanhStep<Arch> (x + i, out + i) || someLeft;

        if (i < n)
        {
            // The last lanes go through the same step, padded with ones.
            float padded[(std::size_t) width], results[(std::size_t) width];

            for (int k = 0; k < width; ++k)
                padded[k] = k < n - i ? x[i + k] : 1.0f;

            someLeft = tanhStep<Arch> (padded, results) || someLeft;

            for (int k = 0; k < n - i; ++k)
                out[i + k] = results[k];
        }

        // A tiny argument is its own tanh (kept to the bit, even where denormals are flushed);
        // infinities and NaN take the library's.
        if (someLeft)
            for (int k = 0; k < n; ++k)
            {
                const auto magnitude = __builtin_fabsf (x[k]);

                if (magnitude < tinyMagnitude)
                    out[k] = x[k];
                else if (! (magnitude <= std::numeric_limits<float>::max()))
                    out[k] = __builtin_tanhf (x[k]);
            }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            out[i] = correctlyRoundedTanh (x[i]);
    }
}

} // namespace halcyne::sineKernelCode
