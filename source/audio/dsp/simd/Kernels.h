#pragma once

#include <cstdint>

namespace halcyne
{

/** The batched kernels: sines, LFO phases, grain-head steps, delay-line read points and grain
    mixes, each across independent lanes (LFOs, grain heads, reads), with the widest instruction
    set the CPU offers: AVX-512, or AVX2 with FMA, where present and chosen at run time, else the
    build's baseline (SSE2 on x86-64, NEON on ARM64). Every kernel has one body, compiled once per
    instruction set, and every lane's result is bit for bit what the scalar code (sineToFloat,
    windowToFloat, a grain voice's head step, readPoint) gives, so the choice never changes the
    sound. */
namespace kernelLanes
{
    /** Most lanes one call of a sine kernel takes. */
    constexpr int maxBatch = 64;

    /** Grain heads move side by side in at most this many lanes, a voice's heads in neighbouring
        lanes; the lanes come in whole multiples of the widest batch. */
    constexpr int headsPerVoice = 4;
    constexpr int maxHeadLanes = 32;
    constexpr int headLaneMultiple = 8;

    /** Most LFO phases one cyclesToAngles() or lfoSines() call steps, and most samples it
        steps them over. */
    constexpr int maxPhaseLanes = 32;
    constexpr int maxLfoSamples = 32;

    /** Runs step (first, count) over n lanes in batches of at most maxBatch. */
    template <typename Step>
    void inBatches (int n, Step&& step) noexcept
    {
        for (int first = 0; first < n; first += maxBatch)
            step (first, n - first < maxBatch ? n - first : maxBatch);
    }
}

struct KernelSet
{
    /** LFO phases in radians (at most kernelLanes::maxPhaseLanes of them) over n samples (at
        most kernelLanes::maxLfoSamples): for each t < n and lane j, sines[t · lanes + j] =
        sineToFloat (phases[j]), then phases[j] moves on by increments[j] and loses 2π once it
        reaches 2π, as shimmer::advancePhase() moves a phase. */
    void (*lfoSines) (double* phases, const double* increments, int lanes, int n, float* sines) noexcept;

    /** out[i] = windowToFloat (positions[i], inverseLength): sine windows over a grain. */
    void (*windowsToFloat) (const double* positions, double inverseLength, float* out, int n) noexcept;

    /** out[i] = sineToFloat (x[i]): the sines of float angles (|x| ≤ 4π). */
    void (*sinesOfFloats) (const float* x, float* out, int n) noexcept;

    /** Where each of a run of reads of a delay line falls, reads placed sample by sample,
        lanesPerSample lanes to a sample (1, or a whole multiple of 8): first[i], second[i] and
        fraction[i] of InterpolatedDelayLine::readPoint (w, length, jlimit (0.0, maxDistance,
        distances[i])), where w is the write index once the line has taken i / lanesPerSample
        more writes after writeIndex (n ≤ length samples in all). */
    void (*readPointsBySample) (const double* distances, double maxDistance, int writeIndex, int length,
                                int lanesPerSample, int lanes, int* first, int* second, float* fraction) noexcept;

    /** The read points of a modulated allpass over n samples (n ≤ 32, n ≤ length) from its LFO's sine at
        each: sample t reads at readPoint (the write index t writes after writeIndex, length, d)
        with d = jlimit (0, maxDistance, max (sines[t] · depth + delay, minDistance)) in float,
        as ModulatedAllpass::readDistance() gives it. */
    void (*allpassReadPoints) (const float* sines, float depth, float delay, float minDistance, float maxDistance,
                               int writeIndex, int length, int n, int* first, int* second, float* fraction) noexcept;

    /** The read points of a grain voice's heads over n samples (n ≤ 32, n ≤ length), heads in
        lanes 4t … 4t + 3 of sample t at their positions behind the newest sample: readPoint (the
        write index t writes after writeIndex, length, jlimit (0, maxDistance, positions[lane])). */
    void (*headReadPoints) (const double* positions, double maxDistance, int writeIndex, int length, int n, int* first,
                            int* second, float* fraction) noexcept;

    /** Grain heads moved on while none reaches the end of its grain. For t = 0, 1, … < n, lane j
        (lanes a multiple of kernelLanes::headLaneMultiple, at most kernelLanes::maxHeadLanes) takes
        moved = heads[j] − steps[t · lanes / headsPerVoice + j / headsPerVoice]: the heads of a
        voice share its step. The first t at which some lane's moved is not in [0, sizes[j])
        stops the run, with that sample not taken: it is returned, else n. Each taken sample sets
        heads[j] = jlimit (0, lasts[j], moved) and stores it in positions at
        (j / headsPerVoice) · voiceStride + t · headsPerVoice + j % headsPerVoice. */
    int (*advanceHeads) (double* heads, const double* steps, const double* sizes, const double* lasts, int lanes, int n,
                         double* positions, int voiceStride) noexcept;

    /** The mixes of a grain voice's planned samples, heads in lanes 4t … 4t + 3 of sample t < n
        (n ≤ 32): mixes[t] = gain · Σₖ value · window[4t + k], added in head order to 0, where
        value is the history's interpolated read at first and fraction, between first and the
        sample after it, as InterpolatedDelayLine::ReadPoint::valueIn gives it. The history holds
        length + 1 samples, the last a copy of the first, and is read as it is; the plan writes
        sample t's input at t writes after firstNewIndex. Returns bit t set where sample t reads
        an index written so (mixes[t] is then stale). */
    std::uint32_t (*grainMixes) (const float* history, int length, int firstNewIndex, const int* first,
                                 const float* fraction, const float* window, float gain, int n, float* mixes) noexcept;

    /** LFO phases in cycles (at most kernelLanes::maxPhaseLanes of them) over n samples (at most
        kernelLanes::maxLfoSamples): for each t < n and lane j, angles[t · lanes + j] = scale ·
        (float) phases[j], then phases[j] moves on by increments[j] and loses a whole cycle once
        it reaches one. */
    void (*cyclesToAngles) (double* phases, const double* increments, int lanes, int n, float scale,
                            float* angles) noexcept;

    const char* instructionSet;
};

/** The kernels this CPU runs, chosen the first time they are asked for. */
const KernelSet& chosenKernels() noexcept;

/** The build's baseline kernels, which run on every CPU of the architecture. */
const KernelSet& baselineKernels() noexcept;

/** The AVX2 (with FMA) kernels, or nullptr where this build or this CPU has none. */
const KernelSet* avx2Kernels() noexcept;

/** The AVX-512 kernels, or nullptr where this build or this CPU has none. */
const KernelSet* avx512Kernels() noexcept;

/** Shorthands for the chosen kernels; the sine shorthands take any n, a longer run in batches
    of kernelLanes::maxBatch. */

inline void lfoSines (double* phases, const double* increments, int lanes, int n, float* sines) noexcept
{
    chosenKernels().lfoSines (phases, increments, lanes, n, sines);
}

inline void windowsToFloat (const double* positions, double inverseLength, float* out, int n) noexcept
{
    const auto& chosen = chosenKernels();
    kernelLanes::inBatches (n, [&] (int first, int count)
                            { chosen.windowsToFloat (positions + first, inverseLength, out + first, count); });
}

inline void sinesOfFloats (const float* x, float* out, int n) noexcept
{
    const auto& chosen = chosenKernels();
    kernelLanes::inBatches (n, [&] (int first, int count) { chosen.sinesOfFloats (x + first, out + first, count); });
}

inline void readPointsBySample (const double* distances, double maxDistance, int writeIndex, int length,
                                int lanesPerSample, int lanes, int* first, int* second, float* fraction) noexcept
{
    chosenKernels().readPointsBySample (distances, maxDistance, writeIndex, length, lanesPerSample, lanes, first, second,
                                      fraction);
}

inline void allpassReadPoints (const float* sines, float depth, float delay, float minDistance, float maxDistance,
                               int writeIndex, int length, int n, int* first, int* second, float* fraction) noexcept
{
    chosenKernels().allpassReadPoints (sines, depth, delay, minDistance, maxDistance, writeIndex, length, n, first, second,
                                     fraction);
}

inline void headReadPoints (const double* positions, double maxDistance, int writeIndex, int length, int n, int* first,
                            int* second, float* fraction) noexcept
{
    chosenKernels().headReadPoints (positions, maxDistance, writeIndex, length, n, first, second, fraction);
}

inline std::uint32_t grainMixes (const float* history, int length, int firstNewIndex, const int* first,
                                 const float* fraction, const float* window, float gain, int n, float* mixes) noexcept
{
    return chosenKernels().grainMixes (history, length, firstNewIndex, first, fraction, window, gain, n, mixes);
}

inline void cyclesToAngles (double* phases, const double* increments, int lanes, int n, float scale, float* angles) noexcept
{
    chosenKernels().cyclesToAngles (phases, increments, lanes, n, scale, angles);
}

} // namespace halcyne
