#pragma once

#include "dsp/shimmer/ShimmerMath.h"

namespace halcyne
{

/** A fast and a slow envelope of one level: the onset detector compares the two, the activity
    meter smooths the one with the other. */
struct FastSlowEnvelopes
{
    struct Times
    {
        float fastAttackSeconds, fastReleaseSeconds;
        float slowAttackSeconds, slowReleaseSeconds;
    };

    EnvelopeFollower fast, slow;

    /** Sets both followers' rate and times and clears them. */
    void prepare (double sampleRate, const Times& times) noexcept
    {
        shimmer::setUpFollower (fast, sampleRate, times.fastAttackSeconds, times.fastReleaseSeconds);
        shimmer::setUpFollower (slow, sampleRate, times.slowAttackSeconds, times.slowReleaseSeconds);
    }

    void reset() noexcept
    {
        fast.reset();
        slow.reset();
    }
};

} // namespace halcyne
