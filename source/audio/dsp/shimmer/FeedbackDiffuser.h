#pragma once

#include "dsp/DspPrimitives.h"
#include "dsp/PlannedChunk.h"
#include "dsp/shimmer/StereoSample.h"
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

    /** Places the next n samples' reads of every allpass (n ≤ maxPlannedSamples): they follow
        the LFOs alone. */
    void plan (int n) noexcept;

    /** Sample i of the plan: the allpasses in series. */
    float process (float x, int sample) noexcept;

    /** How far back the chain can still sound from, in samples. */
    int longestMemorySamples() const noexcept;

private:
    std::array<ModulatedAllpass, numAllpasses> allpasses;
    PlannedReads<(size_t) (numAllpasses * maxPlannedSamples)> planned;   // lane i · maxPlannedSamples + t
};

} // namespace halcyne
