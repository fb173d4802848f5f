#pragma once

#include "dsp/primitives/ExpAndLog.h"

#include <cmath>

namespace halcyne
{

/** Envelope follower with separate attack and release: e ← (1 − c)·x + c·e, where c is the
    attack coefficient while x is above e and the release coefficient otherwise. It does not
    rectify: feed it |x| (or another level) for an amplitude envelope.

    A time t gives c = exp(−1 / (t·fs)): after a step, e covers 1 − 1/e of the distance in t
    seconds. Both times start at 0 (e follows x at once) until setTimes() is called. */
struct EnvelopeFollower
{
    double sampleRate = 44100.0;
    float attack = 0.0f, release = 0.0f, e = 0.0f;

    /** exp(−1 / (seconds · fs)) for seconds ≥ 0; 0 (no smoothing) when fs ≤ 0 or seconds is 0. */
    static float coefficientFor (float seconds, double fs) noexcept
    {
        if (fs <= 0.0)
            return 0.0f;

        return expToFloat (-1.0f / (seconds * (float) fs));
    }

    /** Reads sampleRate, so set that first. */
    void setTimes (float attackSeconds, float releaseSeconds) noexcept
    {
        attack  = coefficientFor (attackSeconds, sampleRate);
        release = coefficientFor (releaseSeconds, sampleRate);
    }

    float process (float x) noexcept
    {
        const auto c = x > e ? attack : release;
        e = (1.0f - c) * x + c * e;
        return e;
    }

    void reset() noexcept { e = 0.0f; }
};

} // namespace halcyne
