#pragma once

#include "dsp/shimmer/BuildupLimiter.h"
#include "dsp/DspPrimitives.h"
#include "dsp/PlannedChunk.h"
#include "dsp/shimmer/StereoSample.h"
#include "dsp/reverb/FdnReverb.h"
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
    void updateBlock (float activity, const FdnReverb::Settings& room, bool glide = false) noexcept;

    /** Places what does not hear the signal for the next n samples (n ≤ maxPlannedSamples):
        the smear LFOs' sines and the room's line reads. */
    void plan (int n) noexcept;

    /** Runs samples 0 … n − 1 of the plan and adds the layer's output to outputs. Sample i
        takes inputs[i], and the shimmer's activity and input level at it; air is the layer's
        level 0…1 and norm the network's loudness normalisation. */
    void addTo (StereoSample* outputs, const Input* inputs, const float* activities, const float* inputLevels,
                float air, float norm, int n) noexcept;

    static constexpr int numSmearLfos = numShimmerSides * numSmearAllpasses;

    /** The longest stretch of the past the layer can still sound from, in samples. */
    int longestMemorySamples() const noexcept { return reverb.longestMemorySamples(); }

private:
    /** The smear allpasses' read points for n samples of the plan, from each sample's gain. */
    void placeSmearReads (const float* smearGains, int n) noexcept;

    /** Sample i of the plan, its smear reads placed. */
    StereoSample process (const Input& in, float activity, float inputLevel, float smearGain, float air, float norm,
                          int sample) noexcept;

    struct Side
    {
        OnePoleLowpass tiltLowPass;
        std::array<ModulatedAllpass, numSmearAllpasses> smear;
        std::array<Biquad, numChimes> chimes;
        float feedback = 0.0f;
    };

    std::array<Side, numShimmerSides> sides;
    std::array<float, (size_t) (maxPlannedSamples * numSmearLfos)> plannedSmearSines {};   // sample by sample
    PlannedReads<(size_t) (numSmearLfos * maxPlannedSamples)> plannedSmearReads;   // lane · maxPlannedSamples + t
    float tiltActivity = -1.0f;   // the activity the tilt gains below were taken for
    float tiltLowGain = 1.0f, tiltHighGain = 1.0f;
    FdnReverb reverb;
    BuildupLimiter limiter;
};

} // namespace halcyne
