#pragma once

// The batched LFO phases, written once over xsimd's batch types. Include it only from the other
// kernels and KernelTable.h.
//
// Each lane does what an LFO's phase does sample by sample: its value is taken, then the phase
// moves on by its increment and wraps once it reaches a whole turn (a cycle for the reverb
// network's wobbles, 2π for lfoSines()). The lanes are independent, so they step side by side.

#include "dsp/simd/KernelInline.h"
#include "dsp/simd/Kernels.h"

#include <xsimd/xsimd.hpp>

#include <cstddef>

namespace halcyne::kernelCode
{

/** Steps lanes LFO phases over n samples, for a whole number of batches known when compiled, so
    that the phases stay in registers: each sample's phases go to now[t · lanes + j], then each
    moves on by its increment and loses a whole turn once it reaches one. Where the lanes do not
    fill whole batches, a sample's last batch spills into the next sample's place, which that
    sample then writes (now holds a batch more than n · lanes). phase and increment hold the
    lanes in whole, aligned batches; phase ends n samples on. */
template <class Arch, int batches>
HALCYNE_KERNEL_INLINE void phaseBatches (double* phase, const double* increment, double turn, int lanes, int n,
                                         double* now) noexcept
{
    using B = xsimd::batch<double, Arch>;
    constexpr int width = (int) B::size;
    const B whole (turn);
    B p[(std::size_t) batches], step[(std::size_t) batches];

    for (int b = 0; b < batches; ++b)
    {
        p[b] = B::load_aligned (phase + b * width);
        step[b] = B::load_aligned (increment + b * width);
    }

    for (int t = 0; t < n; ++t)
    {
        B moved[(std::size_t) batches];
        auto reached = xsimd::batch_bool<double, Arch> (false);

        for (int b = 0; b < batches; ++b)
        {
            p[b].store_unaligned (now + t * lanes + b * width);
            moved[b] = p[b] + step[b];
            reached = reached | (moved[b] >= whole);
        }

        // A lane reaches a whole turn once a cycle. As a branch the CPU predicts, the wrap stays
        // off the path from one sample's phases to the next, which is then the add alone.
        if (xsimd::any (reached))
        {
            HALCYNE_RARELY_TAKEN();

            for (int b = 0; b < batches; ++b)
                moved[b] = xsimd::select (moved[b] >= whole, moved[b] - whole, moved[b]);
        }

        for (int b = 0; b < batches; ++b)
            p[b] = moved[b];
    }

    for (int b = 0; b < batches; ++b)
        p[b].store_aligned (phase + b * width);
}

/** phaseBatches() with its batch count chosen from those the lanes can hold. */
template <class Arch, int batches = 1>
HALCYNE_KERNEL_INLINE void phasesIn (int numBatches, double* phase, const double* increment, double turn, int lanes,
                                     int n, double* now) noexcept
{
    constexpr int maxBatches = kernelLanes::maxPhaseLanes / (int) xsimd::batch<double, Arch>::size;

    if constexpr (batches < maxBatches)
        if (numBatches != batches)
            return phasesIn<Arch, batches + 1> (numBatches, phase, increment, turn, lanes, n, now);

    phaseBatches<Arch, batches> (phase, increment, turn, lanes, n, now);
}

/** Room for every sample's phases of one stepPhases() call, with the spill of its last batch
    and a float batch's padding after them. */
constexpr int maxSteppedPhases = kernelLanes::maxPhaseLanes * kernelLanes::maxLfoSamples + 16;

/** Steps lanes LFO phases (at most kernelLanes::maxPhaseLanes) over n samples (at most
    kernelLanes::maxLfoSamples), as phaseBatches() does, in whole batches whose spare lanes stand
    still at 0: now[t · lanes + j] is lane j's phase at sample t, and phases end n samples on. */
template <class Arch>
HALCYNE_KERNEL_INLINE void stepPhases (double* phases, const double* increments, double turn, int lanes, int n,
                                       double* now) noexcept
{
    constexpr int width = (int) xsimd::batch<double, Arch>::size;
    static_assert (kernelLanes::maxPhaseLanes % width == 0);

    const auto batches = (lanes + width - 1) / width;
    alignas (64) double phase[kernelLanes::maxPhaseLanes], increment[kernelLanes::maxPhaseLanes];

    for (int j = 0; j < lanes; ++j)
    {
        phase[j] = phases[j];
        increment[j] = increments[j];
    }

    for (int j = lanes; j < batches * width; ++j)
        phase[j] = increment[j] = 0.0;

    phasesIn<Arch> (batches, phase, increment, turn, lanes, n, now);

    for (int j = 0; j < lanes; ++j)
        phases[j] = phase[j];
}

template <class Arch>
void cyclesToAngles (double* phases, const double* increments, int lanes, int n, float scale, float* angles) noexcept
{
    alignas (64) double now[(std::size_t) maxSteppedPhases];
    stepPhases<Arch> (phases, increments, 1.0, lanes, n, now);

    for (int i = 0; i < n * lanes; ++i)
        angles[i] = scale * (float) now[i];
}

} // namespace halcyne::kernelCode
