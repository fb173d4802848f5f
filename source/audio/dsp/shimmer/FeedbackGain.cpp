#include "dsp/shimmer/FeedbackGain.h"
#include "dsp/primitives/ExpAndLog.h"
#include "dsp/shimmer/ShimmerMath.h"

#include <algorithm>
#include <cmath>

namespace halcyne
{

namespace
{
    /** The gain from the amount a: 0.72 · a^0.88, lifted by up to 35 % (times the level
        sensitivity) by the input level. */
    constexpr float amountExponent = 0.88f;
    constexpr float amountGainAtFull = 0.72f;
    constexpr float levelLiftGain = 0.35f;

    /** The adaptive sustain: up to this much more gain… */
    constexpr float sustainBoostGain = 0.28f;
    /** …while a fast and a slow follower of the input agree within 30 % (full boost when they
        agree exactly)… */
    constexpr float sustainFastSeconds = 0.015f;
    constexpr float sustainSlowAttackSeconds = 0.35f;
    constexpr float sustainSlowReleaseSeconds = 0.25f;
    constexpr float steadyRatioStart = 0.7f;
    constexpr float steadyRatioRange = 0.3f;
    /** …and the level factor is moderate: rising from 0.04 over 0.1, falling to zero at 0.55. */
    constexpr float quietFactor = 0.04f;
    constexpr float quietFactorRange = 0.1f;
    constexpr float loudFactor = 0.55f;
    constexpr float smallestFollowerLevel = 1.0e-6f;
    constexpr float sustainSmootherHz = 5.0f;

    constexpr float gainSmootherHz = 7.0f;

    constexpr double lfoHz = 0.089;
    constexpr double lfoStartRadians = 0.7;
    constexpr float lfoDepthGain = 0.18f;
} // namespace

void FeedbackGain::prepare (double sampleRate) noexcept
{
    shimmer::setUpFollower (sustainFast, sampleRate, sustainFastSeconds, sustainFastSeconds);
    shimmer::setUpFollower (sustainSlow, sampleRate, sustainSlowAttackSeconds, sustainSlowReleaseSeconds);
    shimmer::setUpFilter (sustainSmoother, sampleRate, sustainSmootherHz);
    shimmer::setUpFilter (gainSmoother, sampleRate, gainSmootherHz);
    lfoPhase = lfoStartRadians;
    lfoIncrement = shimmer::lfoIncrement (lfoHz, sampleRate);
}

void FeedbackGain::reset() noexcept
{
    sustainFast.reset();
    sustainSlow.reset();
    sustainSmoother.reset();
    gainSmoother.reset();
}

void FeedbackGain::setAmount (float amount) noexcept
{
    amountGain = powToFloat (amount, amountExponent) * amountGainAtFull;
}

float FeedbackGain::sustainBoost (float inputLevel, float levelFactor) noexcept
{
    const auto vf = sustainFast.process (inputLevel);
    const auto vs = sustainSlow.process (inputLevel);
    const auto r = std::min (vf, vs) / std::max (smallestFollowerLevel, std::max (vf, vs));
    const auto t = shimmer::clamp01 ((levelFactor - quietFactor) / quietFactorRange)
                 * shimmer::clamp01 ((r - steadyRatioStart) / steadyRatioRange)
                 * shimmer::clamp01 ((loudFactor - levelFactor) / loudFactor);
    return sustainSmoother.process (t);
}

float FeedbackGain::process (float inputLevel, float levelFactor) noexcept
{
    auto g = juce::jlimit (0.0f, maxGain, amountGain * (1.0f + shimmer::levelSensitivity * levelLiftGain * levelFactor));
    g = juce::jlimit (0.0f, maxGain, g + sustainBoostGain * sustainBoost (inputLevel, levelFactor));

    const auto gs = gainSmoother.process (g);
    const auto q = sineToFloat (lfoPhase);
    shimmer::advancePhase (lfoPhase, lfoIncrement);
    return juce::jlimit (0.0f, maxGain, gs * (1.0f + lfoDepthGain * q));
}

} // namespace halcyne
