#pragma once

#include "dsp/primitives/ExactlyEqual.h"

#include <algorithm>
#include <cmath>

namespace halcyne
{

/** A setting that moves to a new value in a straight line, sample by sample, so that an
    automated knob glides instead of jumping once a block.

    A ramp of R samples starts from wherever the value is when a new target arrives, and lands
    exactly on the target after R steps. At rest the value is the target itself, bit for bit:
    a setting that never moves gives the same floats as if there were no ramp. */
class LinearRamp
{
public:
    /** Sets the ramp length, ⌊seconds × sampleRate⌋ samples (at least 1), and snaps to the target. */
    void prepare (double sampleRate, double rampSeconds) noexcept
    {
        rampSamples = std::max (1, (int) std::floor (rampSeconds * sampleRate));
        snapToTarget();
    }

    /** Jumps to a value, with nothing left to ramp. */
    void snapTo (float value) noexcept
    {
        current = target = value;
        remaining = 0;
    }

    void snapToTarget() noexcept { snapTo (target); }

    /** Starts a ramp from the current value when the target changes; the same target again
        leaves a running ramp alone. */
    void setTarget (float newTarget) noexcept
    {
        if (exactlyEqual (newTarget, target))
            return;

        target = newTarget;
        remaining = rampSamples;
        step = (target - current) / (float) rampSamples;
    }

    /** The value for the next sample. */
    float next() noexcept
    {
        if (remaining > 0)
        {
            --remaining;
            current = remaining == 0 ? target : current + step;
        }

        return current;
    }

    /** Moves on by n samples at once and returns the value reached. */
    float skip (int n) noexcept
    {
        if (remaining <= 0 || n <= 0)
            return current;

        if (n >= remaining)
        {
            snapToTarget();
            return current;
        }

        remaining -= n;
        current += step * (float) n;
        return current;
    }

    bool isRamping() const noexcept { return remaining > 0; }
    float getCurrent() const noexcept { return current; }

private:
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int rampSamples = 1;
    int remaining = 0;
};

} // namespace halcyne
