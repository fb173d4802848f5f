#pragma once

#include "dsp/shimmer/FastSlowEnvelopes.h"
#include <cmath>

namespace halcyne
{

/** Spots sudden onsets in the input level, so that the grain voices can start their grains
    afresh instead of smearing the attack. After an onset it stays deaf for 30 ms. */
class TransientDetector
{
public:
    static constexpr float fastSeconds = 0.0003f;
    static constexpr float slowAttackSeconds = 0.003f;
    static constexpr float slowReleaseSeconds = 0.08f;
    static constexpr double lockOutSeconds = 0.03;

    /** An onset: the fast envelope above this many times the slow one, plus the offset. */
    static constexpr float onsetRatioGain = 1.8f;
    static constexpr float onsetOffsetAmplitude = 0.02f;

    void prepare (double sampleRate) noexcept
    {
        envelopes.prepare (sampleRate, { fastSeconds, fastSeconds, slowAttackSeconds, slowReleaseSeconds });
        lockOutSamples = (int) std::nearbyint (lockOutSeconds * sampleRate);
        reset();
    }

    void reset() noexcept
    {
        envelopes.reset();
        lockOutLeft = 0;
    }

    /** Follows one sample of the input level; true on an onset outside the lock-out. */
    bool isOnset (float level) noexcept
    {
        const auto f = envelopes.fast.process (level);
        const auto s = envelopes.slow.process (level);

        if (lockOutLeft > 0)
        {
            --lockOutLeft;
            return false;
        }

        if (f > onsetRatioGain * s + onsetOffsetAmplitude)
        {
            lockOutLeft = lockOutSamples;
            return true;
        }

        return false;
    }

private:
    FastSlowEnvelopes envelopes;
    int lockOutSamples = 0;
    int lockOutLeft = 0;
};

} // namespace halcyne
