#pragma once

#include "DspPrimitives.h"

namespace halcyne
{

/** The input history the grain voices read from. Voices fed the same signal share one: it is
    written once per sample, before any of them reads. */
class GrainHistory
{
public:
    static constexpr float lengthSeconds = 0.35f;

    /** Allocates the history and clears it. */
    void prepare (double sampleRate) { line.prepare (sampleRate, lengthSeconds); }

    void clear() noexcept { line.clear(); }

    void write (float x) noexcept { line.write (x); }

    /** The value distanceSamples behind the newest one written, interpolated. */
    float read (double distanceSamples) const noexcept { return line.read (distanceSamples); }

    /** The write position once the history has taken the given number of further samples. */
    int writeIndexAfter (int writes) const noexcept { return line.writeIndexAfter (writes); }

    /** The interpolated value at a read point placed for the current write position. */
    float valueAt (const InterpolatedDelayLine::ReadPoint& point) const noexcept
    {
        return line.valueAt (point);
    }

    /** The samples, oldest to newest from the write position on, wrapping. */
    const float* samples() const noexcept { return line.buffer.getReadPointer (0); }

    /** Largest distance a read may use. */
    float maxReadDistance() const noexcept { return line.maxReadDistance(); }

    int getLengthSamples() const noexcept { return line.getLength(); }

private:
    InterpolatedDelayLine line;
};

} // namespace halcyne
