#pragma once

#include "GrainHistory.h"
#include "PlannedChunk.h"
#include "ShimmerMath.h"
#include <algorithm>
#include <array>
#include <cmath>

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
    };

    /** Plans the next n samples (n ≤ maxPlannedSamples), whose input the history has yet to
        take: sample i reads once the history has taken i + 1 more. Where restarts[i] is true,
        the grains start afresh (rephase()) before sample i. Moves the voice on by n samples. */
    void plan (const GrainHistory& history, double ratio, const bool* restarts, int n, Plan& out) noexcept
    {
        planFrom (history, ratio, restarts, n, 1, out);
    }

    /** Sample i of a plan, once its input is in the history: the heads' reads, each weighted
        by its window, summed in head order. */
    static float mix (const GrainHistory& history, const Plan& plan, int sample) noexcept
    {
        const auto lane = (size_t) (sample * numHeads);
        float sum = 0.0f;

        for (size_t k = lane; k < lane + numHeads; ++k)
            sum += history.valueAt (plan.reads[k]) * plan.window[k];

        return headSumGain * sum;
    }

    /** One output sample, unplanned: the heads read the history, which already holds this
        sample's input. */
    float process (const GrainHistory& history, double ratio) noexcept
    {
        constexpr bool noRestart = false;
        Plan single;
        planFrom (history, ratio, &noRestart, 1, 0, single);
        return mix (history, single, 0);
    }

private:
    /** plan(), for a history that takes firstWrites more samples before the first planned read. */
    void planFrom (const GrainHistory& history, double ratio, const bool* restarts, int n, int firstWrites,
                   Plan& out) noexcept
    {
        jassert (n > 0 && n <= maxPlannedSamples);
        constexpr int maxLanes = (int) Plan::maxLanes;
        const auto lanes = n * numHeads;

        // The wobble does not hear the signal either: the chunk's sines are one batch.
        double wobblePhases[maxPlannedSamples];
        float wobbleSines[maxPlannedSamples];
        shimmer::phasesAhead (wobblePhase, wobbleInc, wobblePhases, n);
        sinesToFloat (wobblePhases, wobbleSines, n);

        double positions[maxLanes], lengths[maxLanes], inverseLengths[maxLanes];
        int writeIndices[maxLanes];

        for (int i = 0; i < n; ++i)
        {
            if (restarts[i])
                rephase();

            advanceHeads (ratio, wobbleSines[i], positions + i * numHeads);
            std::fill_n (writeIndices + i * numHeads, numHeads, history.writeIndexAfter (i + firstWrites));
        }

        std::fill (lengths, lengths + lanes, (double) grainSize);
        std::fill (inverseLengths, inverseLengths + lanes, inverseGrainSize);

        windowsToFloat (positions, lengths, inverseLengths, out.window.data(), lanes);

        out.reads.place (0, positions, (double) history.maxReadDistance(), writeIndices, history.getLengthSamples(), lanes);
    }

    /** Moves the heads on by one sample, given sineToFloat (wobblePhase), and gives each
        head's distance behind the newest sample. */
    void advanceHeads (double ratio, float wobbleSine, double* positions) noexcept
    {
        const auto s = wobbleSine;
        shimmer::advancePhase (wobblePhase, wobbleInc);

        // How far each head moves towards the newest sample per sample: 1 reads twice as fast.
        const auto step = ((double) s * (double) depth + 1.0) * ratio - 1.0;
        const auto size = (double) grainSize;
        const auto last = size - headEndMarginSamples;

        double moved[numHeads];
        bool anyWraps = false;

        for (int k = 0; k < numHeads; ++k)
        {
            moved[k] = grainPos[k] - step;
            anyWraps = anyWraps || moved[k] < 0.0 || moved[k] >= size;
        }

        // Mostly no head reaches the end of its grain, and all four move alike.
        if (! anyWraps)
        {
            for (int k = 0; k < numHeads; ++k)
                positions[k] = grainPos[k] = juce::jlimit (0.0, last, moved[k]);

            return;
        }

        for (int k = 0; k < numHeads; ++k)
        {
            auto p = moved[k];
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
