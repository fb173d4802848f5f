#pragma once

#include "dsp/primitives/ExpAndLog.h"

#include <juce_core/juce_core.h>
#include <cmath>

namespace halcyne
{

/** One-pole low-pass: z ← a·x + b·z, output z. Unity gain at DC, about −3 dB at the cutoff
    while the cutoff is well below half the rate. Passes the signal through until setCutoff()
    is called. */
struct OnePoleLowpass
{
    double sampleRate = 44100.0;
    float a = 1.0f, b = 0.0f, z = 0.0f;

    /** Pass-through when fc ≤ 0, fs ≤ 0 or fc ≥ fs / 2; otherwise x = exp(−2π·fc/fs), a = 1 − x, b = x.
        Reads sampleRate, so set that first. */
    void setCutoff (float cutoffHz) noexcept
    {
        if (cutoffHz <= 0.0f || sampleRate <= 0.0 || (double) cutoffHz >= 0.5 * sampleRate)
        {
            a = 1.0f;
            b = 0.0f;
            return;
        }

        const auto x = expToFloat (-2.0f * juce::MathConstants<float>::pi * cutoffHz / (float) sampleRate);
        a = 1.0f - x;
        b = x;
    }

    float process (float x) noexcept { return processWith (x, z); }

    /** process() on a state kept elsewhere: many filters that share these coefficients, with
        their states side by side. */
    float processWith (float x, float& state) const noexcept
    {
        state = a * x + b * state;
        return state;
    }

    void reset() noexcept { z = 0.0f; }
};

} // namespace halcyne
