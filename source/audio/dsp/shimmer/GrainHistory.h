#pragma once

#include "dsp/DspPrimitives.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace halcyne
{

/** The input history the grain voices read from. Voices fed the same signal share one: it is
    written once per sample, before any of them reads.

    It is a circular line like InterpolatedDelayLine, of the same length and read the same way,
    with one sample more in memory: the sample past the end repeats the first, so that the two
    samples of any read sit next to each other and a batch can load them as one pair. */
class GrainHistory
{
public:
    static constexpr float lengthSeconds = 0.35f;

    /** Allocates the history and clears it. */
    void prepare (double sampleRate)
    {
        length = (int) std::ceil ((double) lengthSeconds * sampleRate) + InterpolatedDelayLine::guardSamples;
        storage.assign ((size_t) length + mirroredSamples, 0.0f);
        cleared = true;
        writeIndex = 0;
    }

    /** Empties the history (if anything was written since the last clear) and rewinds. */
    void clear() noexcept
    {
        if (! cleared)
            std::fill (storage.begin(), storage.end(), 0.0f);

        cleared = true;
        writeIndex = 0;
    }

    void write (float x) noexcept
    {
        storage[(size_t) writeIndex] = x;

        if (writeIndex == 0)
            storage[(size_t) length] = x;

        cleared = false;
        writeIndex = InterpolatedDelayLine::wrapOnce (writeIndex + 1, length);
    }

    /** The value distanceSamples behind the newest one written, interpolated. */
    float read (double distanceSamples) const noexcept
    {
        return valueAt (InterpolatedDelayLine::readPoint (writeIndex, length, distanceSamples));
    }

    /** The write position once the history has taken the given number of further samples. */
    int writeIndexAfter (int writes) const noexcept { return InterpolatedDelayLine::wrapOnce (writeIndex + writes, length); }

    /** The interpolated value at a read point placed for the current write position. */
    float valueAt (const InterpolatedDelayLine::ReadPoint& point) const noexcept { return point.valueIn (storage.data()); }

    /** The samples, oldest to newest from the write position on, wrapping; one more follows the
        last, a copy of the first. */
    const float* samples() const noexcept { return storage.data(); }

    /** Largest distance a read may use. */
    float maxReadDistance() const noexcept { return (float) (length - 2); }

    int getLengthSamples() const noexcept { return length; }

private:
    /** The copy of the first sample kept past the end. */
    static constexpr size_t mirroredSamples = 1;

    std::vector<float> storage = std::vector<float> (mirroredSamples, 0.0f);
    int length = 0;
    int writeIndex = 0;
    bool cleared = true;
};

} // namespace halcyne
