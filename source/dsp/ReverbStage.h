#pragma once

#include "DspPrimitives.h"
#include <array>

namespace halcyne
{

/** Sixteen-line feedback-delay-network reverb with a Householder matrix, per-line damping,
    two-rate delay modulation, pre-delay, eight panned early reflections and a fixed
    low-mid cut on the output. stepFDN returns the wet signal only. */
class ReverbStage
{
public:
    // User fields, written once per block by the owner.
    bool enabled = false;
    float size = 0.65f;
    float decaySeconds = 3.5f;
    float damping = 0.45f;
    float preDelayMs = 15.0f;
    float modulation = 0.3f;
    float mix = 0.4f;

    double sampleRate = 44100.0;

    // Derived by updateDerivedParameters().
    float lengthScale = 1.0f;
    float preDelaySamples = 0.0f;
    float modDepthFast = 0.0f;
    float modDepthSlow = 0.0f;

    void prepare (double newSampleRate);
    void updateDerivedParameters() noexcept;
    void reset() noexcept;

    void stepFDN (float inL, float inR, float lengthScaleArg, float preDelaySamplesArg,
                  float depthFast, float depthSlow, float& outL, float& outR) noexcept;

    static constexpr int numLines = 16;
    static constexpr int numTaps = 8;

    std::array<InterpolatedDelayLine, numLines> lines;
    std::array<OnePoleLowpass, numLines> dampers;
    std::array<double, numLines> phaseFast {};
    std::array<float, numLines> lengths {};
    std::array<float, numLines> rates {};
    std::array<double, numLines> phaseSlow {};
    std::array<float, numLines> slowRates {};
    InterpolatedDelayLine preDelayLine;
    InterpolatedDelayLine earlyLine;
    std::array<float, numTaps> tapMs {};
    std::array<float, numTaps> tapGain {};
    std::array<float, numTaps> tapPanL {};
    std::array<float, numTaps> tapPanR {};
    Biquad lowMidCutL, lowMidCutR;
};

} // namespace halcyne
