#pragma once

#include "dsp/primitives/DelayLine.h"
#include "dsp/primitives/FastSine.h"
#include <algorithm>
#include <cmath>

namespace halcyne
{

/** Schroeder allpass whose delay is swept by a slow sine: the diffuser cell of the shimmer
    network and of its air layer.

    Per sample: y = line(d), v = x − g·y, line ← v, output y + g·v, with
    d = clamp (max (sin (lfoPhase) · depthSamples + delaySamples, 1), 0, line's maximum).
    For |g| < 1 and a fixed whole-sample delay the magnitude response is flat. */
struct ModulatedAllpass
{
    /** Longest delay the line holds, swing included. */
    static constexpr float maxDelaySeconds = 0.05f;

    /** Shortest read distance: the line is read before this sample is written. */
    static constexpr float minDelaySamples = 1.0f;

    InterpolatedDelayLine line;
    float delaySamples = 0.0f;
    float depthSamples = 0.0f;
    float gain = 0.0f;
    double lfoPhase = 0.0;   // radians
    double lfoInc = 0.0;     // radians per sample

    /** Allocates the 50 ms line. */
    void prepare (double sampleRate) { line.prepare (sampleRate, maxDelaySeconds); }

    /** Empties the line; the LFO phase runs on. */
    void clear() noexcept { line.clear(); }

    /** The read distance the LFO's sine gives, clamped into the line. */
    float readDistance (float lfoSine) const noexcept
    {
        const auto d = std::max (lfoSine * depthSamples + delaySamples, minDelaySamples);
        return juce::jlimit (0.0f, line.maxReadDistance(), d);
    }

    /** One sample, its read already placed: the read point of readDistance() for this sample's
        LFO sine, as the line's readPoint() gives it (PlannedReads::placeAllpass() places it).
        The LFO does not move here: what placed the reads moved it on past them. */
    float processAt (float x, const InterpolatedDelayLine::ReadPoint& point) noexcept
    {
        const auto y = line.valueAt (point);
        const auto v = x - gain * y;
        line.write (v);
        return y + gain * v;
    }
};

} // namespace halcyne
