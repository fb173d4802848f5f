#pragma once

#include "GrainHistory.h"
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

    /** One output sample: the heads read the history, which already holds this sample's input. */
    float process (const GrainHistory& history, double ratio) noexcept
    {
        double positions[numHeads];
        double lengths[numHeads];
        double inverseLengths[numHeads];
        float windows[numHeads];
        advanceHeads (ratio, sineToFloat (getWobblePhase()), positions, lengths, inverseLengths);

        for (int k = 0; k < numHeads; ++k)
            windows[k] = sineToFloat (juce::MathConstants<double>::pi * positions[k] / lengths[k]);

        return mixHeads (history, positions, windows);
    }

    /** The first half of process(): moves the heads on by one sample, given
        sineToFloat (getWobblePhase()), and gives each head's distance behind the newest sample,
        its grain's length and 1 / that length. The wobble and window sines can then be taken for
        many voices at once. */
    void advanceHeads (double ratio, float wobbleSine, double* positions, double* lengths, double* inverseLengths) noexcept
    {
        const auto s = wobbleSine;
        wobblePhase += wobbleInc;
        if (wobblePhase >= juce::MathConstants<double>::twoPi)
            wobblePhase -= juce::MathConstants<double>::twoPi;

        // How far each head moves towards the newest sample per sample: 1 reads twice as fast.
        const auto step = ((double) s * (double) depth + 1.0) * ratio - 1.0;
        const auto size = (double) grainSize;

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

            p = juce::jlimit (0.0, size - headEndMarginSamples, p);
            grainPos[k] = p;
            positions[k] = p;
            lengths[k] = size;
            inverseLengths[k] = inverseGrainSize;
        }
    }

    /** Where the speed wobble is now, in radians. */
    double getWobblePhase() const noexcept { return wobblePhase; }

    /** The second half of process(): the heads read the history at their positions, each
        weighted by its window, summed in head order. */
    float mixHeads (const GrainHistory& history, const double* positions, const float* windows) const noexcept
    {
        const auto maxRead = (double) history.maxReadDistance();
        float sum = 0.0f;

        for (int k = 0; k < numHeads; ++k)
            sum += history.read (juce::jlimit (0.0, maxRead, positions[k])) * windows[k];

        return headSumGain * sum;
    }

private:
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
