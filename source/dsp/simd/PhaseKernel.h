#pragma once

// The batched LFO phases, written once over xsimd's batch types and instantiated once per
// instruction set, with the sine kernels (SineKernels.h). Include it nowhere else.
//
// Each lane does what a wobble's phase does sample by sample: its float angle is taken, then
// the phase moves on by its increment and wraps once it reaches a whole cycle. The lanes are
// independent, so they step side by side. Like the other kernels it uses nothing but templates
// on the instruction set.

#include "KernelInline.h"
#include "SineBatch.h"

#include <xsimd/xsimd.hpp>

#include <cstddef>

namespace halcyne::sineKernelCode
{

template <class Arch>
void cyclesToAngles (double* phases, const double* increments, int lanes, int n, float scale, float* angles) noexcept
{
    using B = xsimd::batch<double, Arch>;
    constexpr int width = (int) B::size;
    constexpr int maxBatches = sineBatch::maxPhaseLanes / width;
    static_assert (sineBatch::maxPhaseLanes % width == 0);

    const auto batches = (lanes + width - 1) / width;
    alignas (64) double phase[sineBatch::maxPhaseLanes] {}, increment[sineBatch::maxPhaseLanes] {};

    for (int j = 0; j < lanes; ++j)
    {
        phase[j] = phases[j];
        increment[j] = increments[j];
    }

    B p[(std::size_t) maxBatches], step[(std::size_t) maxBatches];

    for (int b = 0; b < batches; ++b)
    {
        p[b] = B::load_aligned (phase + b * width);
        step[b] = B::load_aligned (increment + b * width);
    }

    const B whole (1.0);

    for (int t = 0; t < n; ++t)
    {
        alignas (64) double now[sineBatch::maxPhaseLanes];

        for (int b = 0; b < batches; ++b)
        {
            p[b].store_aligned (now + b * width);
            const auto moved = p[b] + step[b];
            p[b] = xsimd::select (moved >= whole, moved - whole, moved);
        }

        auto* out = angles + t * lanes;

        for (int j = 0; j < lanes; ++j)
            out[j] = scale * (float) now[j];
    }

    for (int b = 0; b < batches; ++b)
        p[b].store_aligned (phase + b * width);

    for (int j = 0; j < lanes; ++j)
        phases[j] = phase[j];
}

} // namespace halcyne::sineKernelCode
