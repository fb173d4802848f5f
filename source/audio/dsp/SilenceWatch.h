#pragma once

#include "dsp/AudioBlock.h"

#include <algorithm>
#include <cmath>

namespace halcyne
{

/** Tells whether a stage still holds sound. It holds none once its input has been silent and
    what its memory gives out has stayed below −120 dBFS for longer than its longest memory.
    After a reset it holds none.

    The stage reports its input before a block (inputBlock) and each sample its memory gives
    out (noteOutput), then closes the block (endBlock). Watching costs a compare per sample
    and never changes the sound. */
class SilenceWatch
{
public:
    static constexpr float silenceThreshold = 1.0e-6f;   // −120 dBFS

    void prepare (int longestMemorySamples) noexcept
    {
        memorySamples = std::max (longestMemorySamples, 0);
        reset();
    }

    void reset() noexcept
    {
        quietSamples = memorySamples + 1;
        blockIsQuiet = true;
    }

    /** Looks at the input of a block before the stage overwrites it. */
    void inputBlock (const AudioBlock& block) noexcept
    {
        blockIsQuiet = firstSoundIn (block) == block.numSamples;
    }

    void noteOutput (float y) noexcept
    {
        if (! (std::abs (y) < silenceThreshold))
            blockIsQuiet = false;
    }

    void endBlock (int numSamples) noexcept
    {
        quietSamples = blockIsQuiet ? std::min (quietSamples + std::max (numSamples, 0), memorySamples + 1) : 0;
    }

    bool holdsNoSound() const noexcept { return quietSamples > memorySamples; }

private:
    int memorySamples = 0;
    int quietSamples = 1;
    bool blockIsQuiet = true;
};

} // namespace halcyne
