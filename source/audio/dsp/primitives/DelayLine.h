#pragma once

#include "dsp/primitives/DelayMemory.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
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
    static constexpr int guardSamples = DelayMemory::guardFrames;

    double sampleRate = 44100.0;
    int writeIndex = 0;

    /** Allocates ⌈maxSeconds · sampleRate⌉ + guardSamples samples (maxSeconds is a float widened
        to double), clears the memory and rewinds the write position. */
    void prepare (double newSampleRate, float maxSeconds)
    {
        sampleRate = newSampleRate;
        constexpr int oneLane = 1;
        memory.prepare (newSampleRate, maxSeconds, oneLane);
        longestRead = (float) (memory.frames - 2);
        writeIndex = 0;
    }

    /** Clears the memory (if anything was written since the last clear) and rewinds. */
    void clear() noexcept
    {
        memory.clear();
        writeIndex = 0;
    }

    int getLength() const noexcept { return memory.frames; }

    /** True when nothing was written since the last clear (or prepare). */
    bool isClear() const noexcept { return memory.cleared; }

    /** Largest distance a read may use: length − 2. */
    float maxReadDistance() const noexcept { return longestRead; }

    void write (float x) noexcept
    {
        memory.samples[(size_t) writeIndex] = x;
        memory.cleared = false;
        if (++writeIndex >= getLength())
            writeIndex = 0;
    }

    /** Where a read d samples behind writeIndex falls in a line of the given length: the two
        neighbouring samples and the fraction between them. A distance outside [0, length],
        infinite or not a number (a NaN that reached a modulation depth) reads at 0 instead of
        outside the line or forever. */
    struct ReadPoint
    {
        int first = 0, second = 0;
        float fraction = 0.0f;

        /** The interpolated value of the line's samples at this point; a line whose samples
            lie stride floats apart (interleaved with others) gives its stride. */
        float valueIn (const float* data, size_t stride = 1) const noexcept
        {
            const auto x0 = data[(size_t) first * stride];
            return x0 + fraction * (data[(size_t) second * stride] - x0);
        }
    };

    /** An index at most one length past the end, brought back into the line. */
    static int wrapOnce (int index, int length) noexcept { return index >= length ? index - length : index; }

    static ReadPoint readPoint (int writeIndex, int length, double d) noexcept
    {
        if (! (d >= 0.0 && d <= (double) length))   // NaN, ±inf and anything outside the line
            d = 0.0;

        auto r = (double) writeIndex - d;
        r = r < 0.0 ? r + (double) length : r;

        // r is now in [0, length]: truncation is its floor, and one step wraps an index.
        const auto whole = (int) r;
        ReadPoint point;
        point.first = wrapOnce (whole, length);
        point.second = wrapOnce (point.first + 1, length);
        point.fraction = (float) (r - (double) whole);
        return point;
    }

    /** The write position once the line has taken the given number of further samples
        (0 ≤ writes ≤ length), so that reads can be placed ahead of the writes they follow. */
    int writeIndexAfter (int writes) const noexcept { return wrapOnce (writeIndex + writes, getLength()); }

    /** The interpolated value at a read point placed for the current write position. */
    float valueAt (const ReadPoint& point) const noexcept { return point.valueIn (memory.samples.data()); }

    /** Value d samples behind the write position, linearly interpolated. The caller keeps d in
        [0, length − 2]; see readPoint() for anything else. */
    float read (double d) const noexcept { return valueAt (readPoint (writeIndex, getLength(), d)); }

    /** A read whose distance stays put between settings changes, placed once. The distance is
        a float, so writeIndex − d is exact in double at every write position: the fraction never
        changes and the first sample stays a fixed number of samples behind the write position.
        read (tap) therefore gives exactly read (d). */
    struct FixedTap
    {
        int offset = 0;   // the first sample, ahead of the write position (mod length)
        float fraction = 0.0f;
    };

    FixedTap fixedTap (float d) const noexcept
    {
        const auto atStart = readPoint (0, getLength(), (double) d);
        return { atStart.first, atStart.fraction };
    }

    float read (const FixedTap& tap) const noexcept
    {
        ReadPoint point;
        point.first = writeIndexAfter (tap.offset);
        point.second = wrapOnce (point.first + 1, getLength());
        point.fraction = tap.fraction;
        return valueAt (point);
    }

    /** How many writes a tap's reads reach back past: the tap's newer sample sits this many
        samples behind the next write position. */
    int reachBack (const FixedTap& tap) const noexcept { return getLength() - 1 - tap.offset; }

    /** What read (tap) will give at each of the next n samples, found now: values[t] once the
        line has taken firstWrites + t more samples. Valid while firstWrites + n ≤ reachBack (tap),
        so that no read reaches a sample written in the meantime. */
    void readAhead (const FixedTap& tap, int firstWrites, int n, float* values) const noexcept
    {
        jassert (firstWrites + n <= reachBack (tap));
        const auto length = getLength();
        const auto* data = memory.samples.data();
        const auto fraction = tap.fraction;
        auto index = wrapOnce (writeIndexAfter (firstWrites) + tap.offset, length);
        int t = 0;

        // Runs of reads whose two samples sit side by side, then the one read whose newer
        // sample wraps to the start of the line.
        while (t < n)
        {
            const auto* x = data + index;
            const auto run = std::min (n - t, length - 1 - index);

            for (int k = 0; k < run; ++k)
                values[t + k] = x[k] + fraction * (x[k + 1] - x[k]);

            t += run;
            index += run;

            if (t < n)
            {
                values[t++] = data[index] + fraction * (data[0] - data[index]);
                index = 0;
            }
        }
    }

private:
    DelayMemory memory;
    float longestRead = -2.0f;   // maxReadDistance(), kept to hand
};

} // namespace halcyne
