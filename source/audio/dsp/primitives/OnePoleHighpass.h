#pragma once

#include "dsp/primitives/ExpAndLog.h"

#include <juce_core/juce_core.h>
#include <cmath>

namespace halcyne
{

/** One-pole high-pass: y = c·(y1 + x − x1); x1 ← x; y1 ← y. Removes DC; the gain at half the
    rate is 2c / (1 + c), just under 1 for low cutoffs.

    The default c = 0 outputs silence until setCutoff() is called. */
struct OnePoleHighpass
{
    double sampleRate = 44100.0;
    float c = 0.0f, x1 = 0.0f, y1 = 0.0f;

    /** c = exp(−2π·fc/fs), or 1 (pass-through from a reset state) when fc ≤ 0 or fs ≤ 0.
        Reads sampleRate, so set that first. */
    void setCutoff (float cutoffHz) noexcept
    {
        if (cutoffHz <= 0.0f || sampleRate <= 0.0)
        {
            c = 1.0f;
            return;
        }

        c = expToFloat (-2.0f * juce::MathConstants<float>::pi * cutoffHz / (float) sampleRate);
    }

    float process (float x) noexcept
    {
        const auto y = c * (y1 + x - x1);
        x1 = x;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = 0.0f; y1 = 0.0f; }
};

} // namespace halcyne
