#pragma once

#include "dsp/shimmer/GrainHistory.h"
#include "dsp/PlannedChunk.h"
#include "dsp/shimmer/ShimmerMath.h"
#include "dsp/simd/Kernels.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace halcyne
{

/** One granular pitch shifter: four sine-windowed read heads, a quarter grain apart, sweep a
    shared input history at the speed that transposes it by the requested ratio. A slow wobble
    of the speed and a random offset at every grain wrap keep the grains from beating. */
class PitchShifterVoice
{
public:
    static constexpr int numHeads = 4;

    /** The shimmer's grains are this long on average; each voice stretches it a little. */
    static constexpr double meanGrainSeconds = 0.07;

    /** A mean grain in samples. */
    static float meanGrainSamples (double sampleRate) noexcept { return (float) (meanGrainSeconds * sampleRate); }

    /** How one voice sounds. The seed makes the jitter sequence repeat after every prepare. */
    struct Tuning
    {
        float grainSizeSamples = 3200.0f;
        float wobbleDepth = 0.0f;          // relative change of the speed
        float wobbleHz = 0.0f;
        double wobblePhaseRadians = 0.0;   // where the wobble starts
        float jitterSamples = 0.0f;        // largest random offset added when a head wraps
        juce::int64 seed = 0;
    };

    /** Sets the grain, wobble and jitter; puts the wobble to its start and re-seeds the jitter. */
    void prepare (double sampleRate, const Tuning& tuning) noexcept
    {
        grainSize = tuning.grainSizeSamples;
        inverseGrainSize = 1.0 / (double) grainSize;
        depth = tuning.wobbleDepth;
        wobbleInc = juce::MathConstants<double>::twoPi * (double) tuning.wobbleHz / sampleRate;
        wobblePhase = tuning.wobblePhaseRadians;
        jitter = tuning.jitterSamples;
        random.setSeed (tuning.seed);
        rephase();
    }

    /** Puts the heads back to a quarter grain apart, starting at the newest sample. The wobble
        and the jitter sequence run on. */
    void rephase() noexcept
    {
        const auto g = (double) grainSize;

        for (int k = 0; k < numHeads; ++k)
            grainPos[k] = g * ((double) k / numHeads);
    }

    /** A chunk of samples planned ahead: for each sample and head, where the head reads the
        history and the window that weighs it. The heads do not hear the signal, so a whole
        chunk can be placed, and its windows taken in long batches, before the chunk runs. */
    struct Plan
    {
        static constexpr size_t maxLanes = (size_t) (maxPlannedSamples * numHeads);

        // Lane t · numHeads + k is head k at sample t.
        PlannedReads<maxLanes> reads;
        std::array<float, maxLanes> window;

        // Most heads read far enough back that the history already holds what they read when
        // the plan is placed: their samples' mixes are found then, in one batch. Bit t of
        // waiting marks a sample with a head that reads the chunk's own input; its mix is found
        // once that input is in.
        std::array<float, (size_t) maxPlannedSamples> mixes;
        std::uint32_t waiting = ~0u;
    };

    /** One voice of a planTogether() call: the history it reads, its ratio and its plan. */
    struct Job
    {
        PitchShifterVoice* voice = nullptr;
        const GrainHistory* history = nullptr;
        double ratio = 1.0;
        Plan* plan = nullptr;
    };

    /** Most voices one planTogether() call takes. */
    static constexpr int maxVoicesTogether = kernelLanes::maxHeadLanes / numHeads;

    /** Plans the next n samples (n ≤ maxPlannedSamples), whose input the history has yet to
        take: sample i reads once the history has taken i + 1 more. Where restarts[i] is true,
        the grains start afresh (rephase()) before sample i. Moves the voice on by n samples. */
    void plan (const GrainHistory& history, double ratio, const bool* restarts, int n, Plan& out) noexcept
    {
        const Job job { this, &history, ratio, &out };
        planTogether (&job, 1, restarts, n, 1);
    }

    /** plan() for several voices at once (at most maxVoicesTogether), each exactly as it would
        plan alone: their heads move side by side, and their sines come in one batch. */
    static void planTogether (const Job* jobs, int numVoices, const bool* restarts, int n) noexcept
    {
        planTogether (jobs, numVoices, restarts, n, 1);
    }

    /** Sample i of a plan, once its input is in the history: the heads' reads, each weighted
        by its window, summed in head order. */
    static float mix (const GrainHistory& history, const Plan& plan, int sample) noexcept
    {
        return ((plan.waiting >> sample) & 1u) != 0 ? mixNow (history, plan, sample) : plan.mixes[(size_t) sample];
    }

    /** One output sample, unplanned: the heads read the history, which already holds this
        sample's input. */
    float process (const GrainHistory& history, double ratio) noexcept
    {
        constexpr bool noRestart = false;
        Plan single;
        const Job job { this, &history, ratio, &single };
        planTogether (&job, 1, &noRestart, 1, 0);
        return mix (history, single, 0);
    }

private:
    static_assert (maxPlannedSamples <= 32, "a plan's waiting samples are the bits of 32");

    /** mix(), reading the history as it is now. */
    static float mixNow (const GrainHistory& history, const Plan& plan, int sample) noexcept
    {
        const auto lane = (size_t) (sample * numHeads);
        float sum = 0.0f;

        for (size_t k = lane; k < lane + numHeads; ++k)
            sum += history.valueAt (plan.reads[k]) * plan.window[k];

        return headSumGain * sum;
    }

    /** planTogether(), for histories that take firstWrites more samples before the first
        planned read. */
    static void planTogether (const Job* jobs, int numVoices, const bool* restarts, int n, int firstWrites) noexcept;

    /** Each voice's wobble sines for the next n samples, and from them its heads' step:
        steps[t · voicesInLanes + v] for voice v; the spare voices up to voicesInLanes take 0.
        Moves the wobbles on by n samples. */
    static void stepsAhead (const Job* jobs, int numVoices, int n, int voicesInLanes, double* steps) noexcept;

    /** A voice's windows and read points for its heads' planned positions. */
    static void placeWindowsAndReads (const Job& job, const double* positions, int n, int firstWrites) noexcept;

    /** Moves the heads on by one sample, in which each comes step samples nearer the newest
        one, and gives each head's distance behind the newest sample. A head that passes either
        end of its grain wraps to the other, with a random offset. */
    void moveHeads (double step, double* positions) noexcept
    {
        const auto size = (double) grainSize;
        const auto last = size - headEndMarginSamples;

        for (int k = 0; k < numHeads; ++k)
        {
            auto p = grainPos[k] - step;
            bool wrapped = false;

            if (p < 0.0)
            {
                p += size;
                wrapped = true;
            }
            else if (p >= size)
            {
                p -= size;
                wrapped = true;
            }

            if (wrapped && jitter > 0.0f)
                p += randomBipolar() * (double) jitter;

            p = juce::jlimit (0.0, last, p);
            grainPos[k] = p;
            positions[k] = p;
        }
    }

    /** Uniform in −1…1. */
    double randomBipolar() noexcept { return 2.0 * random.nextDouble() - 1.0; }

    /** Keeps a head just inside its grain, where the window is not yet back at zero. */
    static constexpr double headEndMarginSamples = 0.001;

    /** Four sine windows a quarter apart sum to 2.4…2.6; halved, a voice is a little above unity. */
    static constexpr float headSumGain = 0.5f;

    double grainPos[numHeads] {};  // each head's distance behind the newest sample, in [0, grainSize)
    float grainSize = 3200.0f;
    double inverseGrainSize = 1.0 / 3200.0;
    float depth = 0.0f;
    double wobblePhase = 0.0;      // radians
    double wobbleInc = 0.0;        // radians per sample
    float jitter = 0.0f;
    juce::Random random;
};

} // namespace halcyne
