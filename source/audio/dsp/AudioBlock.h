#pragma once

#include <cmath>

namespace halcyne
{

/** A mono or stereo stretch of audio that a stage processes in place. */
struct AudioBlock
{
    float* left = nullptr;
    float* right = nullptr;   // nullptr for a mono block
    int numSamples = 0;

    bool isStereo() const noexcept { return right != nullptr; }
    bool isEmpty() const noexcept { return left == nullptr || numSamples <= 0; }
};

/** Index of the first sample that is not ±0 on either side of the block (a NaN counts as
    sound), or numSamples when the whole block is silent. */
inline int firstSoundIn (const AudioBlock& block) noexcept
{
    auto isSilent = [] (float x) noexcept { return std::abs (x) <= 0.0f; };

    for (int n = 0; n < block.numSamples; ++n)
        if (! isSilent (block.left[n]) || (block.isStereo() && ! isSilent (block.right[n])))
            return n;

    return block.numSamples;
}

/** What every stage may know about the block beyond its own settings. */
struct BlockContext
{
    double beatSeconds = 0.5;   // 60 / tempo
};

} // namespace halcyne
