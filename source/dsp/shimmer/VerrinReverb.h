/*
 * Holds the reverb's settings, the values derived from them and each side's audio state. After a
 * change to a setting or to sampleRate, updateDerivedParameters() has to run before stepChannel(),
 * which does not recompute them. Channel::prepare() takes its own rate, which must match
 * sampleRate.
 */
#pragma once

#include "DspPrimitives.h"
#include <array>

namespace halcyne
{

/** Compact saturating three-line feedback reverb, one Channel per side. The shimmer
    feeds its pitch-shifted network through it. */
class VerrinReverb
{
public:
    struct Channel
    {
        std::array<InterpolatedDelayLine, 3> lines;
        std::array<OnePoleLowpass, 3> damp;
        std::array<OnePoleHighpass, 3> dcBlock;
        InterpolatedDelayLine preDelayLine;
        double lfoPhase = 0.0;                      // radians
        // Added to each line's delay after size scaling, so different offsets per side decorrelate
        // left from right.
        std::array<float, 3> offsetMs { 0.0f, 0.0f, 0.0f };

        void prepare (double sampleRate);
        void reset() noexcept;
    };

    float size = 0.5f;
    float decaySeconds = 3.5f;
    float damping = 0.45f;
    float preDelayMs = 15.0f;
    float modulation = 0.3f;
    double sampleRate = 44100.0;

    Channel left, right;

    std::array<float, 3> lineMs { 87.5f, 66.7f, 50.0f };
    float lengthScale = 1.0f;
    float preDelaySamples = 0.0f;
    std::array<float, 3> lineGain { 0.0f, 0.0f, 0.0f };
    float crossGain = 0.0f;
    float modDepthSamples = 0.0f;
    float dampingCutoffHz = 12000.0f;

    void updateDerivedParameters() noexcept;
    float stepChannel (Channel& channel, float input, float preDelaySamplesArg) noexcept;
};

} // namespace halcyne
