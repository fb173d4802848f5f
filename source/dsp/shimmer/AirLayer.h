#pragma once

#include "BuildupLimiter.h"
#include "DspPrimitives.h"
#include "PlannedChunk.h"
#include "StereoSample.h"
#include "reverb/FdnReverb.h"
#include <array>

namespace halcyne
{

/** The air layer: the octave cascade over a little of the diffused feedback, tilted brighter,
    smeared and reverberated by a room of its own, fed back to itself through four resonant
    peaks. It wakes with the shimmer's activity and is silent while the shimmer is. */
class AirLayer
{
public:
    static constexpr int numSmearAllpasses = 4;
    static constexpr int numChimes = 4;

    /** What the layer takes from the main network for one sample. */
    struct Input
    {
        StereoSample diffused {}, octave2 {}, octave3 {}, octave4a {}, octave4b {};
    };

    /** Allocates the reverb and the allpasses, sets the filters; clears. */
    void prepare (double sampleRate);

    /** Clears all audio state; the LFOs run on. */
    void reset() noexcept;

    /** Once per block: the chimes follow the activity, the room the space. */
    void updateBlock (float activity, const FdnReverb::Settings& room) noexcept;

    /** Places what does not hear the signal for the next n samples (n ≤ maxPlannedSamples):
        the smear LFOs' sines and the room's line reads. */
    void plan (int n) noexcept;

    /** Sample i of the plan; activity and inputLevel are the shimmer's, air the layer's level
        0…1 and norm the network's loudness normalisation. */
    StereoSample process (const Input& in, float activity, float inputLevel, float air, float norm,
                          int sample) noexcept;

    static constexpr int numSmearLfos = numShimmerSides * numSmearAllpasses;

    /** The longest stretch of the past the layer can still sound from, in samples. */
    int longestMemorySamples() const noexcept { return reverb.longestMemorySamples(); }

private:
    struct Side
    {
        OnePoleLowpass tiltLowPass;
        std::array<ModulatedAllpass, numSmearAllpasses> smear;
        std::array<Biquad, numChimes> chimes;
        float feedback = 0.0f;
    };

    std::array<Side, numShimmerSides> sides;
    std::array<float, (size_t) (maxPlannedSamples * numSmearLfos)> plannedSmearSines {};   // sample by sample
    float tiltActivity = -1.0f;   // the activity the tilt gains below were taken for
    float tiltLowGain = 1.0f, tiltHighGain = 1.0f;
    FdnReverb reverb;
    BuildupLimiter limiter;
};

} // namespace halcyne
