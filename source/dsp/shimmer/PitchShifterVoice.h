#pragma once

#include "DspPrimitives.h"
#include <cmath>

namespace halcyne
{

/** One granular pitch shifter: four sine-windowed read heads, a quarter grain apart, sweep a
    short input history at the speed that transposes it by the requested ratio. A slow wobble
    of the speed and a random offset at every grain wrap keep the grains from beating. */
struct PitchShifterVoice
{
    static constexpr int numHeads = 4;

    InterpolatedDelayLine line;
    double grainPos[numHeads] {};  // each head's distance behind the write index, in [0, grainSize)
    float grainSize = 3200.0f;
    float depth = 0.0f;
    double wobblePhase = 0.0;      // radians
    double wobbleInc = 0.0;        // radians per sample
    float jitter = 0.0f;           // largest random offset (samples) added when a head wraps
    juce::Random random;

    /** Allocates the 0.35 s history and sets the grain, wobble and jitter. The seed makes the
        jitter sequence repeat after every prepare. */
    void prepare (double sampleRate, float grainSizeSamples, float wobbleDepth, float wobbleHz,
                  double initialPhase, float jitterSamples, juce::int64 seed)
    {
        line.prepare (sampleRate, 0.35f);
        grainSize = grainSizeSamples;
        depth = wobbleDepth;
        wobbleInc = juce::MathConstants<double>::twoPi * (double) wobbleHz / sampleRate;
        wobblePhase = initialPhase;
        jitter = jitterSamples;
        random.setSeed (seed);
    }

    /** Puts the heads back to a quarter grain apart, starting at the write index. */
    void rephase() noexcept
    {
        const auto g = (double) grainSize;
        grainPos[0] = g * 0.0;
        grainPos[1] = g * 0.25;
        grainPos[2] = g * 0.5;
        grainPos[3] = g * 0.75;
    }

    /** Clears the history and re-phases the heads. */
    void reset() noexcept
    {
        line.clear();
        rephase();
    }

    float process (float input, double ratio) noexcept
    {
        line.write (input);

        const auto s = (float) std::sin (wobblePhase);
        wobblePhase += wobbleInc;
        if (wobblePhase >= juce::MathConstants<double>::twoPi)
            wobblePhase -= juce::MathConstants<double>::twoPi;

        // How far each head moves towards the write index per sample: 1 reads twice as fast.
        const auto step = ((double) s * (double) depth + 1.0) * ratio - 1.0;

        const auto size = (double) grainSize;
        const auto maxRead = (double) line.maxReadDistance();
        float sum = 0.0f;

        for (auto& pos : grainPos)
        {
            auto p = pos - step;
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
                p += (2.0 * random.nextDouble() - 1.0) * (double) jitter;

            p = juce::jlimit (0.0, size - 0.001, p);
            pos = p;

            const auto w = (float) std::sin (juce::MathConstants<double>::pi * p / size);
            sum += line.read (juce::jlimit (0.0, maxRead, p)) * w;
        }

        return 0.5f * sum;
    }
};

} // namespace halcyne
