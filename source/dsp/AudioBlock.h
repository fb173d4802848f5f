#pragma once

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

/** What every stage may know about the block beyond its own settings. */
struct BlockContext
{
    double beatSeconds = 0.5;   // 60 / tempo
};

} // namespace halcyne
