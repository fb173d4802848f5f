#pragma once

#include "DspPrimitives.h"
#include <algorithm>
#include <cmath>

namespace halcyne
{

/** Schroeder allpass whose delay is swept by a slow sine: the diffuser cell of the shimmer
    network and of its air layer. */
struct ModulatedAllpass
{
    InterpolatedDelayLine line;
    float delaySamples = 0.0f;
    float depthSamples = 0.0f;
    float gain = 0.0f;
    double lfoPhase = 0.0;   // radians
    double lfoInc = 0.0;     // radians per sample

    /** Allocates the 50 ms line. */
    void prepare (double sampleRate) { line.prepare (sampleRate, 0.05f); }

    void clear() noexcept { line.clear(); }

    float process (float x) noexcept
    {
        const auto s = std::sin (lfoPhase);
        lfoPhase += lfoInc;
        if (lfoPhase >= juce::MathConstants<double>::twoPi)
            lfoPhase -= juce::MathConstants<double>::twoPi;

        auto d = std::max ((float) s * depthSamples + delaySamples, 1.0f);
        d = juce::jlimit (0.0f, line.maxReadDistance(), d);

        const auto y = line.read ((double) d);
        const auto v = x - gain * y;
        line.write (v);
        return y + gain * v;
    }
};

} // namespace halcyne
