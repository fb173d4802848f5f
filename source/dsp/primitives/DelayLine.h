#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>

namespace halcyne
{

/** Mono circular delay line with linearly interpolated reads.

    read (d) returns the value d samples behind the write position. Read before write(), a
    distance d delays by d samples; read after write(), by d − 1 samples (read (1) is the value
    just written). Keep d in [1, maxReadDistance()] for a delay: read (0) returns the oldest
    sample in the line, and a distance between 0 and 1 blends that with the newest one.

    Memory is allocated only in prepare(); write() and read() never allocate. A copy owns its
    own memory.
*/
struct InterpolatedDelayLine
{
    /** Samples allocated beyond ⌈maxSeconds · sampleRate⌉, so that the longest wanted delay
        plus the interpolation neighbour always fit. */
    static constexpr int guardSamples = 4;

    double sampleRate = 44100.0;
    juce::AudioBuffer<float> buffer;
    int writeIndex = 0;

    /** Allocates ⌈maxSeconds · sampleRate⌉ + guardSamples samples (maxSeconds is a float widened
        to double), clears the memory and rewinds the write position. */
    void prepare (double newSampleRate, float maxSeconds)
    {
        sampleRate = newSampleRate;
        const auto wanted = (int) std::ceil ((double) maxSeconds * newSampleRate) + guardSamples;

        if (buffer.getNumSamples() != wanted || buffer.getNumChannels() != 1)
        {
            buffer.setSize (1, wanted, false, true, false);
            buffer.clear();
            cleared = true;
        }

        clear();
    }

    /** Clears the memory (if anything was written since the last clear) and rewinds. */
    void clear() noexcept
    {
        if (! cleared && getLength() > 0)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (0), getLength());

        cleared = true;
        writeIndex = 0;
    }

    int getLength() const noexcept { return buffer.getNumSamples(); }

    /** True when nothing was written since the last clear (or prepare). */
    bool isClear() const noexcept { return cleared; }

    /** Largest distance a read may use: length − 2. */
    float maxReadDistance() const noexcept { return (float) (getLength() - 2); }

    void write (float x) noexcept
    {
        buffer.getWritePointer (0)[writeIndex] = x;
        cleared = false;
        if (++writeIndex >= getLength())
            writeIndex = 0;
    }

    /** Value d samples behind the write position, linearly interpolated. The caller keeps d in
        [0, length − 2]; a position outside the line, infinite or not a number (a NaN that
        reached a modulation depth) reads at 0 instead of outside the line or forever. */
    float read (double d) const noexcept
    {
        const auto length = getLength();

        if (! (d >= 0.0 && d <= (double) length))   // NaN, ±inf and anything outside the line
            d = 0.0;

        double r = (double) writeIndex - d;

        while (r < 0.0)
            r += (double) length;

        // r is now in [0, length]: truncation is its floor, and one step wraps an index.
        const auto whole = (int) r;
        const auto i0 = whole >= length ? whole - length : whole;
        const auto i1 = i0 + 1 >= length ? 0 : i0 + 1;
        const auto f = (float) (r - (double) whole);
        const auto* data = buffer.getReadPointer (0);
        const auto x0 = data[i0];
        return x0 + f * (data[i1] - x0);
    }

private:
    bool cleared = true;
};

} // namespace halcyne
