#pragma once

#include "dsp/DspPrimitives.h"
#include "dsp/shimmer/PitchShifterVoice.h"
#include "dsp/shimmer/StereoSample.h"
#include <array>

namespace halcyne
{

/** The octave cascade of one side: three stages, each low-passing the stage before it and
    lifting it by another octave with a pair of grain voices (one slightly flat, one slightly
    sharp) that share one history. The first stage takes the octave-up layer, so the stages
    sound two, three and four octaves up. */
class OctaveCascade
{
public:
    static constexpr int numStages = 3;
    static constexpr int voicesPerStage = 2;

    /** The pair of each stage straddles an octave. */
    static constexpr std::array<double, voicesPerStage> ratios { 1.9919173967790895, 2.0081154 };

    struct Output
    {
        float octave2 = 0.0f;    // the first stage's pair, averaged
        float octave3 = 0.0f;    // the second stage's pair, averaged
        float octave4a = 0.0f;   // the third stage's voices, apart
        float octave4b = 0.0f;
    };

    /** Allocates the histories, tunes the voices of the given side and sets the low-passes. */
    void prepare (double sampleRate, ShimmerSide side);

    /** Clears the histories and filters and re-phases every voice. */
    void reset() noexcept;

    /** Starts every voice's grains afresh. */
    void rephase() noexcept;

    /** Plans the next n samples (n ≤ maxPlannedSamples) of every voice. Where
        restarts[i] is true, every voice starts its grains afresh before sample i. */
    void plan (const bool* restarts, int n) noexcept;

    /** Sample i of the plan: each stage in turn low-passes its input into its history and mixes
        its pair. */
    Output process (float octaveUp, int sample) noexcept;

    /** One sample, unplanned. */
    Output process (float octaveUp) noexcept;

    static constexpr int numVoices = numStages * voicesPerStage;

private:
    struct Stage
    {
        OnePoleLowpass lowPass;
        GrainHistory history;
        std::array<PitchShifterVoice, voicesPerStage> voices;
        std::array<PitchShifterVoice::Plan, voicesPerStage> plans;
    };

    /** Each stage takes the one before it; the first takes the octave-up layer. */
    static float stageInput (int stage, const Output& sofar, float octaveUp) noexcept;

    /** Stores a stage's pair in the output: averaged, or apart for the last stage. */
    static void keepStageOutput (int stage, const std::array<float, voicesPerStage>& pair, Output& out) noexcept;

    std::array<Stage, numStages> stages;
};

} // namespace halcyne
