#pragma once

#include "dsp/primitives/ExactlyEqual.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <vector>

namespace halcyne
{

/** A fixed whole-sample delay for several channels: the space stage's own signal waits in one
    for the shimmer's latency, and the chain's parallel paths line up with it through others.
    Allocates only in prepare(). */
class LatencyLine
{
public:
    void prepare (int numChannels, int delaySamples)
    {
        delay = juce::jmax (delaySamples, 0);
        memory.setSize (juce::jmax (numChannels, 1), juce::jmax (delay, 1));
        positions.assign ((size_t) memory.getNumChannels(), 0);
        reset();
    }

    void reset() noexcept
    {
        memory.clear();
        std::fill (positions.begin(), positions.end(), 0);
    }

    /** Replaces x[0…n) of one channel by what came in delaySamples earlier. */
    void process (int channel, float* x, int n) noexcept
    {
        if (delay == 0 || channel >= memory.getNumChannels())
            return;

        auto* m = memory.getWritePointer (channel);
        auto p = positions[(size_t) channel];

        // Each sample trades places with the one stored delaySamples ago: whole runs up to the
        // memory's end at a time, so that the trade runs over contiguous stretches.
        for (int done = 0; done < n;)
        {
            const auto run = std::min (n - done, delay - p);
            std::swap_ranges (x + done, x + done + run, m + p);
            done += run;
            p += run;

            if (p == delay)
                p = 0;
        }

        positions[(size_t) channel] = p;
    }

    /** True when nothing but silence is on its way out. Looks through the whole memory, so it
        is for rare questions, not for every block. */
    bool holdsOnlySilence() const noexcept
    {
        for (int c = 0; c < memory.getNumChannels(); ++c)
        {
            const auto* m = memory.getReadPointer (c);

            if (std::any_of (m, m + memory.getNumSamples(), [] (float x) { return ! exactlyEqual (x, 0.0f); }))
                return false;
        }

        return true;
    }

private:
    juce::AudioBuffer<float> memory;
    std::vector<int> positions;
    int delay = 0;
};

} // namespace halcyne
