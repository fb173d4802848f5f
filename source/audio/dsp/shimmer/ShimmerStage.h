#pragma once

#include "dsp/shimmer/ActivityMeter.h"
#include "dsp/shimmer/AirLayer.h"
#include "dsp/shimmer/BuildupLimiter.h"
#include "dsp/shimmer/FeedbackDiffuser.h"
#include "dsp/shimmer/FeedbackGain.h"
#include "dsp/shimmer/GrainVoiceBank.h"
#include "dsp/shimmer/InputDucker.h"
#include "dsp/shimmer/InputLevel.h"
#include "dsp/shimmer/NetworkGains.h"
#include "dsp/shimmer/OctaveCascade.h"
#include "dsp/shimmer/ShimmerSettings.h"
#include "dsp/SilenceWatch.h"
#include "dsp/shimmer/SpreadDelay.h"
#include "dsp/StageShape.h"
#include "dsp/shimmer/StereoSample.h"
#include "dsp/shimmer/ToneFilters.h"
#include "dsp/shimmer/TransientDetector.h"
#include "dsp/shimmer/VerrinReverb.h"
#include <array>

namespace halcyne
{

/** The shimmer layer of the space stage.

    A stereo feedback network: the previous wet sample is diffused, pitch-shifted by the grain
    voice bank (octave up, octave down, the 3rd/5th/7th/9th harmonics) and the octave cascade,
    mixed with the ducked input, spread by a modulated cross-tap delay, coloured, reverberated
    by the saturating room, limited against low build-up and fed back. The air layer adds a
    brighter, reverberated octave cascade on top.

    process() turns the block into the wet signal; a mono block gives the left network's
    output. Nothing advances between calls, so a shimmer that is not processed for a while
    resumes its old tail. */
class ShimmerStage
{
public:
    using Settings = ShimmerSettings;

    /** How long a changed amount, character, space or air takes to reach its new value. */
    static constexpr double settingsRampSeconds = 0.05;

    /** Takes the settings; they apply from the next processed block, gliding there once the
        stage has run. */
    void applySettings (const Settings& newSettings) noexcept;

    /** Allocates every line, tunes every component, computes the latency and resets. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Clears all audio state without allocating. */
    void reset() noexcept;

    /** Runs one block in place: the block's input becomes the wet signal. */
    void process (const AudioBlock& block, const BlockContext& context) noexcept;

    bool isSilent() const noexcept { return silence.holdsNoSound(); }

    /** The latency of the grain voices, in samples; the rest of the chain waits for it. */
    int getLatencySamples() const noexcept { return latencySamples; }

private:
    /** Gains, filter coefficients and room settings for the settings where their ramps stand;
        with glide, the rooms move there over the next chunk instead of jumping. */
    void updateNetwork (bool glide) noexcept;

    /** Moves the settings' ramps on by n samples. */
    void stepSettings (int n) noexcept;
    bool settingsAreMoving() const noexcept;

    /** What the networks take from one input sample, before they hear their own signal. */
    struct InputReading
    {
        float level = 0.0f;         // the input level follower's value
        float levelFactor = 0.0f;   // its 0…1 factor
        float feedbackGain = 0.0f;
        StereoSample duck {};       // each side's ducking gain
    };

    /** Places what does not hear the network's signal for the next n samples (at most
        maxPlannedSamples): the readings of the input, the grain heads, the modulated reads of
        the diffusers, the spread and both rooms, and every LFO sine. */
    void planChunk (const StereoSample* inputs, InputReading* readings, int n) noexcept;

    /** The air layer runs only while its level is above zero. */
    bool airRuns() const noexcept;

    /** One sample of both main networks, sample plannedSample of the chunk planChunk() placed;
        returns both sides' limited wet and fills what the air layer hears of this sample. */
    StereoSample processSample (const StereoSample& input, const InputReading& reading, int plannedSample,
                                AirLayer::Input& toAir) noexcept;

    /** The chunk's n outputs, before the stereo width, from the main networks' wet samples:
        meters the activity, and adds the air layer's output if it runs. Neither hears anything
        but the wet, which they never feed back, so they run over the chunk after the networks:
        each loop's work then stays in view of the processor's reordering. */
    void finishChunk (const StereoSample* wets, const AirLayer::Input* toAir, const InputReading* readings,
                      StereoSample* outputs, int n) noexcept;

    /** What the onset detector and the level followers hear: the magnitude of the mid. */
    static float monoLevel (const StereoSample& input) noexcept;

    Settings settings;
    Settings current;   // where the ramps stand
    LinearRamp amount, character, space, airLevel;
    bool snapRamps = true;   // settings before the first block apply at once
    NetworkGains gains;
    float outputNorm = 1.0f;   // the norm the last chunk's output ended at
    int latencySamples = 0;

    TransientDetector transients;
    InputLevel inputLevel;
    FeedbackGain feedbackGain;
    std::array<InputDucker, numShimmerSides> duckers;
    std::array<FeedbackDiffuser, numShimmerSides> diffusers;
    std::array<GrainVoiceBank, numShimmerSides> voiceBanks;
    std::array<OctaveCascade, numShimmerSides> cascades;
    SpreadDelay spread;
    ToneFilters tone;
    VerrinReverb room;
    BuildupLimiter limiter;
    ActivityMeter activity;
    AirLayer air;
    StereoSample feedback { 0.0f, 0.0f };

    SilenceWatch silence;
};

static_assert (isStageShapedV<ShimmerStage>);

} // namespace halcyne
