#pragma once

#include "dsp/primitives/DelayLine.h"

#include <array>

namespace halcyne
{

/** numLines delay lines that are written together, one sample each per write, and read each
    at its own distance: a feedback network's lines. The memory holds the lines frame by frame
    (every line's sample of one moment side by side), so a write is one contiguous store.

    Each line behaves exactly as an InterpolatedDelayLine prepared alike: the same length, the
    same read distances and the same interpolation. Memory is allocated only in prepare(). */
template <int numLines>
class DelayLineBank
{
public:
    using Frame = std::array<float, (size_t) numLines>;

    /** Allocates ⌈maxSeconds · sampleRate⌉ + InterpolatedDelayLine::guardSamples samples per line,
        clears them and rewinds. */
    void prepare (double sampleRate, float maxSeconds)
    {
        memory.prepare (sampleRate, maxSeconds, numLines);
        writeIndex = 0;
    }

    /** Clears the memory (if anything was written since the last clear) and rewinds. */
    void clear() noexcept
    {
        memory.clear();
        writeIndex = 0;
    }

    /** Samples per line. */
    int getLength() const noexcept { return memory.frames; }

    /** Largest distance a read may use: length − 2. */
    float maxReadDistance() const noexcept { return (float) (memory.frames - 2); }

    /** One new sample for every line. */
    void write (const Frame& frame) noexcept
    {
        auto* destination = memory.samples.data() + (size_t) writeIndex * (size_t) numLines;

        for (size_t i = 0; i < (size_t) numLines; ++i)
            destination[i] = frame[i];

        memory.cleared = false;
        if (++writeIndex >= memory.frames)
            writeIndex = 0;
    }

    /** The write position once every line has taken the given number of further samples
        (0 ≤ writes ≤ length), so that reads can be placed ahead of the writes they follow. */
    int writeIndexAfter (int writes) const noexcept
    {
        return InterpolatedDelayLine::wrapOnce (writeIndex + writes, memory.frames);
    }

    /** One line's interpolated value at a read point placed for the current write position:
        what an InterpolatedDelayLine prepared alike reads there. */
    float valueAt (int line, const InterpolatedDelayLine::ReadPoint& point) const noexcept
    {
        return point.valueIn (memory.samples.data() + line, (size_t) numLines);
    }

private:
    DelayMemory memory;   // frame by frame: samples[t · numLines + line]
    int writeIndex = 0;
};

} // namespace halcyne
