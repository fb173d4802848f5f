#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace halcyne
{

/** The memory of one or more delay lines written together, frame by frame (lanes samples a
    frame): ⌈maxSeconds · sampleRate⌉ + guardFrames frames. It allocates only when its size
    changes, and a clear fills it only if something was written since the last one. */
struct DelayMemory
{
    /** Frames beyond ⌈maxSeconds · sampleRate⌉, so that the longest wanted delay plus the
        interpolation neighbour always fit. */
    static constexpr int guardFrames = 4;

    std::vector<float> samples;   // frame by frame: samples[t · lanes + lane]
    int frames = 0;
    bool cleared = true;          // nothing was written since the last clear

    /** Sizes the memory for maxSeconds (a float widened to double) at this rate and clears it. */
    void prepare (double sampleRate, float maxSeconds, int lanes)
    {
        const auto wanted = (int) std::ceil ((double) maxSeconds * sampleRate) + guardFrames;

        if (wanted != frames)
        {
            samples.assign ((size_t) wanted * (size_t) lanes, 0.0f);
            frames = wanted;
            cleared = true;
        }

        clear();
    }

    void clear() noexcept
    {
        if (! cleared)
            std::fill (samples.begin(), samples.end(), 0.0f);

        cleared = true;
    }
};

} // namespace halcyne
