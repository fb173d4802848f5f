#pragma once

#include "dsp/primitives/ExpAndLog.h"
#include "dsp/shimmer/ShimmerMath.h"
#include "dsp/shimmer/StereoSample.h"
#include <algorithm>
#include <array>
#include <cmath>

namespace halcyne
{

/** Holds back the low build-up of a feedback network: a slow envelope of both sides' lows
    (below 200 Hz) pulls the whole signal down by up to 48 dB once it passes 0.02. */
class BuildupLimiter
{
public:
    static constexpr float detectorLowPassHz = 200.0f;
    static constexpr float attackSeconds = 3.0f;
    static constexpr float releaseSeconds = 6.0f;
    static constexpr float thresholdAmplitude = 0.02f;
    static constexpr float reductionDbPerAmplitude = 200.0f;
    static constexpr float maxReductionDb = 48.0f;

    /** The gain for a low envelope: unity up to the threshold, then falling with it. */
    static float gainFor (float envelope) noexcept
    {
        constexpr float dbToGainExponent = -0.05f;   // 10^(−dB/20)
        const auto reductionDb = std::min (std::max (envelope - thresholdAmplitude, 0.0f) * reductionDbPerAmplitude,
                                           maxReductionDb);
        // Below the threshold there is no reduction, and 10⁰ is exactly 1.
        return reductionDb <= 0.0f ? 1.0f : powerOfTenToFloat (dbToGainExponent * reductionDb);
    }

    void prepare (double sampleRate) noexcept
    {
        for (auto& f : lowPass)
            shimmer::setUpFilter (f, sampleRate, detectorLowPassHz);

        shimmer::setUpFollower (follower, sampleRate, attackSeconds, releaseSeconds);
    }

    void reset() noexcept
    {
        for (auto& f : lowPass)
            f.reset();

        follower.reset();
    }

    StereoSample process (const StereoSample& x) noexcept
    {
        // The low-passed copies only drive the detector.
        const auto lowL = lowPass[leftSide].process (x[leftSide]);
        const auto lowR = lowPass[rightSide].process (x[rightSide]);
        const auto e = follower.process (bothSidesGain * (std::abs (lowL) + std::abs (lowR)));
        const auto g = gainFor (e);
        return { g * x[leftSide], g * x[rightSide] };
    }

private:
    /** The detector hears the mean of the two sides. */
    static constexpr float bothSidesGain = 0.5f;

    std::array<OnePoleLowpass, numShimmerSides> lowPass;
    EnvelopeFollower follower;
};

} // namespace halcyne
