#pragma once

#include "DspPrimitives.h"
#include "StereoSample.h"
#include <array>

namespace halcyne
{

/** Eight modulated allpasses in series that smear one side's feedback before the grain voices
    read it. Their gain follows the amount, set once per block. */
class FeedbackDiffuser
{
public:
    static constexpr int numAllpasses = 8;

    /** Allocates the lines and sets the delays and LFOs of the given side. */
    void prepare (double sampleRate, ShimmerSide side);

    /** Empties the lines; the LFOs run on. */
    void clear() noexcept;

    void setGain (float gain) noexcept;

    /** Both sides' LFO phases, left side first; returns how many (numLfos). */
    static int lfoPhases (const std::array<FeedbackDiffuser, numShimmerSides>& diffusers, double* phases) noexcept;

    /** Both sides' chains for one sample, each side's allpasses in series, given the sines of
        the phases lfoPhases() gave (sineToFloat of each). */
    static StereoSample process (std::array<FeedbackDiffuser, numShimmerSides>& diffusers, const StereoSample& x,
                                 const float* lfoSines) noexcept;

    static constexpr int numLfos = numShimmerSides * numAllpasses;

    /** How far back the chain can still sound from, in samples. */
    int longestMemorySamples() const noexcept;

private:
    std::array<ModulatedAllpass, numAllpasses> allpasses;
};

} // namespace halcyne
