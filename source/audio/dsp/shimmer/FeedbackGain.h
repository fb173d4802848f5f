#pragma once

#include "dsp/DspPrimitives.h"

namespace halcyne
{

/** The gain of the network's feedback, per sample: it grows with the amount and a little with
    the input level, earns extra sustain on a steady, moderate input, is smoothed, and breathes
    by ±18 % with a slow LFO. Never above 0.82. */
class FeedbackGain
{
public:
    static constexpr float maxGain = 0.82f;

    /** Sets the followers, smoothers and LFO; clears. */
    void prepare (double sampleRate) noexcept;

    /** Clears the followers and smoothers; the LFO runs on. */
    void reset() noexcept;

    /** The amount, 0…1, once per block. */
    void setAmount (float amount) noexcept;

    /** One sample: the input's level and its 0…1 level factor. */
    float process (float inputLevel, float levelFactor) noexcept;

private:
    float sustainBoost (float inputLevel, float levelFactor) noexcept;

    float amountGain = 0.0f;
    EnvelopeFollower sustainFast, sustainSlow;
    OnePoleLowpass sustainSmoother, gainSmoother;
    double lfoPhase = 0.0, lfoIncrement = 0.0;   // radians, radians per sample
};

} // namespace halcyne
