#pragma once

#include "dsp/DspPrimitives.h"
#include <cmath>

namespace halcyne::shimmer
{

/** How strongly the input level steers the network (its feedback and its spread), 0…1. */
constexpr float levelSensitivity = 0.5f;

/** Sets a follower's rate and times and clears it. */
inline void setUpFollower (EnvelopeFollower& f, double sampleRate, float attackSeconds, float releaseSeconds) noexcept
{
    f.sampleRate = sampleRate;
    f.setTimes (attackSeconds, releaseSeconds);
    f.reset();
}

/** Sets a one-pole filter's rate and cutoff and clears it. */
template <typename Filter>
void setUpFilter (Filter& f, double sampleRate, float cutoffHz) noexcept
{
    f.sampleRate = sampleRate;
    f.setCutoff (cutoffHz);
    f.reset();
}

/** Advances an LFO phase in radians, wrapping it once it reaches a full turn. */
inline void advancePhase (double& phaseRadians, double incrementRadians) noexcept
{
    phaseRadians += incrementRadians;
    if (phaseRadians >= juce::MathConstants<double>::twoPi)
        phaseRadians -= juce::MathConstants<double>::twoPi;
}

/** Radians an LFO moves per sample. */
inline double lfoIncrement (double frequencyHz, double sampleRate) noexcept
{
    return juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
}

inline float clamp01 (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }

/** The soft clip on every feedback path of the shimmer: a tanh that passes small signals at
    0.91 and never exceeds ±1.3. */
inline float saturateFeedback (float x) noexcept
{
    constexpr float ceilingGain = 1.3f;
    constexpr float driveGain = 0.7f;
    return ceilingGain * correctlyRoundedTanh (driveGain * x);
}

} // namespace halcyne::shimmer
