#pragma once

#include "dsp/shimmer/FastSlowEnvelopes.h"
#include "dsp/shimmer/ShimmerMath.h"
#include "dsp/shimmer/StereoSample.h"
#include <cmath>

namespace halcyne
{

/** How busy the shimmer's wet is, 0…1: a fast RMS envelope mapped from −60 dB (0.001) to
    about −42 dB (0.008), smoothed over seconds and eased in and out. */
class ActivityMeter
{
public:
    static constexpr float fastAttackSeconds = 0.015f;
    static constexpr float fastReleaseSeconds = 0.06f;
    static constexpr float slowAttackSeconds = 0.9f;
    static constexpr float slowReleaseSeconds = 4.5f;
    static constexpr float quietAmplitude = 0.001f;
    static constexpr float busyRangeAmplitude = 0.007f;

    void prepare (double sampleRate) noexcept
    {
        envelopes.prepare (sampleRate, { fastAttackSeconds, fastReleaseSeconds, slowAttackSeconds, slowReleaseSeconds });
        reset();
    }

    void reset() noexcept
    {
        envelopes.reset();
        activity = 0.0f;
    }

    float process (const StereoSample& wet) noexcept
    {
        constexpr float meanOfTwoGain = 0.5f;
        const auto rms = std::sqrt (meanOfTwoGain * (wet[leftSide] * wet[leftSide] + wet[rightSide] * wet[rightSide]));
        const auto a = shimmer::clamp01 ((envelopes.fast.process (rms) - quietAmplitude) / busyRangeAmplitude);
        const auto v = envelopes.slow.process (a);
        activity = smoothstep (v);   // v is already within 0…1: the clamp changes nothing
        return activity;
    }

    float get() const noexcept { return activity; }

private:
    FastSlowEnvelopes envelopes;
    float activity = 0.0f;
};

} // namespace halcyne
